#pragma once

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/MainWindowServices.h"
#include "platform/files/AppendingFile.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class BaseFrm;
class BrowserFrm;
class MsgFrm;
class TextFrm;
class TextListCells;
struct PollReport;
enum class VendorRequest : std::uint8_t;

// Tarnwick's main window: an MDI frame titled Kestrelview with the message and project-tree panes
// docked at its edges, the run and window toolbars, the connection state in the first panel of its
// status bar, and the timers that drive the program. The windows below it reach it through
// MainWindowServices.
class frmMain : public QMainWindow, public MainWindowServices {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: language and placement from the settings store, captions, SysInit, the first
    // connection attempt, the project wizard.
    void MDIForm_Load();
    void SysInit();
    // Shut-down, run when the window closes unless the text list refuses (a run is active): stops
    // a run at the meter, offers to save an edited project, stores the placement and lets go of
    // the meter and the windows. False when the project the user chose to save could not be
    // written: the window then stays open with the project and its edits.
    bool MDIForm_Unload();

    // One connection attempt with its messages. An attempt never starts inside another one.
    void USBconnect();
    // The hot-plug watch: drops the session when the meter goes, connects when one comes.
    void TimerCheckUSB_Timer();

    // The run toolbar: "Clock" sets the meter's clock, "Start" starts a run of the open project,
    // "Stop" ends it, "Single" triggers the Manual tasks once; any other key does nothing.
    void CommunicationToolbar_ButtonClick(const QString& key);
    // The datalog start handshake: true when the meter finished arming and was sent the start.
    // Whether it took it, only its word tells (StartAtMeter).
    bool StartDATALOG_Proc();
    // Stamps the records of a read-out fast datalog with their times.
    void setFastDatalogDatetime();
    // The window toolbar: "Task" opens the task editing of the project, "Text" brings the text
    // list forward, "Graph" brings up (or makes) the trend graph of the datalog channel or of the
    // scan item last selected.
    void FormToolbar_ButtonClick(const QString& key);
    // The window toolbar's captions and tooltips in the chosen language.
    void SetFormToolbarCaptions();
    // The acquisition poll, every 100 ms while a run is active. A tick never runs inside another,
    // and the timer is held while a box of the tick is open.
    void USBReadTime_Timer();

    // Saving (the recording side): the timed-save file at Start, the save timer, the appenders
    // and the save questions.
    void TimerSaveDataLogDataProc();
    void TimerSaveTimer_Timer();
    void TimerSaveDataLogDataToTxt(const QString& path);
    void TimerSaveDataLogDataToCsv(const QString& path);
    void TimerSaveScanDataToTxt(const QString& path);
    void TimerSaveScanDataToCSv(const QString& path);
    void SaveDataLogDataProc();
    void SaveScanDataProc();

    // The File menu's project commands: a new project through the wizard, a project file opened,
    // the project saved, the project or one of its images saved under another name.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    // The window title: "Kestrelview - " and the project's path.
    void ShowProjectTitle();
    // File > Save Data As...: the save questions of the open project's type, then the samples
    // saved to the chosen file.
    void mnuDataSaveAs_Click();

    // The other menu commands and the standard toolbar ("New", "Open", "Save", "Print").
    void mnuView_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();
    void BrowserFrmViewMenu_Click();
    void MsgFrmViewMenu_Click();
    void mnuToolsOptions_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    void mnuFileExit_Click();
    void tbToolBar_ButtonClick(const QString& key);
    // Prints the active child window, after the printer dialog; nothing without one, and never into
    // the file timed saving appends to.
    void mnuFilePrint_Click();

    // The connection state, "USB connected" or "USB not connected", which panel 1 of the status
    // bar shows in the chosen language; setting it again after a change of language recaptions
    // the panel.
    QString ConnectionState() const;
    void SetConnectionState(const QString& text);

    QMdiArea* mdiArea() const { return mdiArea_; }
    MsgFrm* msgFrm() const;
    BrowserFrm* browserFrm() const;
    // The MDI children, created on first use unless load is false.
    BaseFrm* baseFrm(bool load = true);
    TextFrm* textFrm(bool load = true);
    void ShowChild(QWidget* child, bool maximised = false) override;
    void HideChild(QWidget* child);
    // Unloads a window, with its MDI frame when it has one.
    static void UnloadChild(QWidget* child);

    // The rest of what the windows below ask of it.
    QWidget* Widget() override;
    void RefreshTaskTree() override;
    void RefreshTextList(bool load) override;
    void SetToolbarAndPaneCaptions() override;
    void InitProjectWindows() override;
    bool ReconnectLostMeter() override;

    QTimer* TimerCheckUSB;   // hot-plug watch, 500 ms
    QTimer* USBReadTime;     // acquisition poll, 100 ms
    QTimer* TimerSaveTimer;  // timed save
    QToolBar* tbToolBar = nullptr;
    QToolBar* CommunicationToolbar;
    QToolBar* FormToolbar;
    QHash<QString, QIcon> imlToolbarIcons;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolbars();
    void buildMenus();
    // The watch's two steps: the session of a meter that left the bus is dropped, and a meter
    // listed while none is connected is connected (unless the user declined that same set).
    void DropLostSession();
    void ConnectListedMeter();
    // Tiles the shown child windows one above the other, or side by side.
    void TileChildren(bool sideBySide);
    // New and Open: refused while a run is active; an edited project is offered for saving
    // first. False when the command ends here.
    bool ProjectCommandGuard(bool opening);
    void GraphButton();
    void OpenGraphWindow();
    void ClockButton();
    void StartButton();
    void StopButton();
    void SingleButton();
    // How a run ends: by itself (the meter's end, a give-up, a meter found gone), by Stop, or by a
    // restart, which ends it as Stop does and keeps its timed-save file for the run after it.
    enum class RunEnd { Itself, Stopped, Restarted };
    // Stop, and a restart before it starts anew: the meter's run is stopped, what the meter took
    // since the last tick is read, and the run ends.
    void StopRun(RunEnd how);
    // A failed stop request: the link is checked, and a meter connected again is sent the stop
    // once more.
    void StopAgainOnNewSession(VendorRequest stop);
    // The stop request, sent again to a meter connected again: whether the meter took it.
    bool StopMeter(VendorRequest stop);
    // Whether a meter is connected, as the status bar tells.
    bool MeterConnected() const;
    // The meter's clock set at Start, sent again to a meter connected again: false when no meter
    // took it.
    bool SetClockForStart();
    // "Item is running!Restart? ", answered Yes.
    bool RestartConfirmed();
    // The start itself, once every check has passed and a restart has ended the running run: the
    // timed-save file, the meter's stop, the ring emptied, the configuration, the run started.
    void StartRun(bool restart);
    // The start's stop of whatever the meter runs, before anything of the run before is let go:
    // false, with nothing running and the pane told when the meter is not connected, when no
    // meter took it.
    bool StopMeterForStart();
    // The configuration of the run: every write's status read, one the meter did not take sent
    // again; false when one never got through.
    bool SendRunConfiguration();
    // After a request of the start that failed: a meter that left the bus and is back is
    // connected again; false when no meter is connected.
    bool ReachMeterAgain();
    // One write of the start: sent again, on a connection that works, while the meter does not
    // take it, up to a few tries; false when it never did, after the link has been checked.
    // takenAnyway asks the meter whether a write whose reply was lost was taken all the same,
    // where sending it again would do harm.
    bool SendStartWrite(const std::function<std::int32_t()>& write,
                        const std::function<bool()>& takenAnyway = {});
    bool SendStartWrite(VendorRequest request, std::uint16_t index = 0,
                        std::span<const std::uint8_t> data = {});
    bool SendStartLine(const QString& line);
    // The timed-save file asked for at Start: false, told, when none was given or it could not be
    // made.
    bool ChooseTimedSaveFile();
    void ArmTimedSaving();
    // A run that cannot go on: no poll, no timed saving, nothing running.
    void ClearRunState();
    // What became of a start, by the meter's word.
    enum class StartWord { Started, NotTaken, Unanswered, NotConnected };
    // The start request, or the datalog handshake, then the meter's word on its state, asked until
    // it gives one; a meter that did not start, or gave no word, may have taken a step of it and
    // is sent a stop.
    StartWord StartAtMeter();
    // The meter's word on the new run, asked again (a meter back on the bus connected first) until
    // it gives one, up to the misses a run goes on through; one that says no is asked once more.
    std::optional<bool> MeterRunsNewRun(bool scan);
    // One ask: a datalog that runs, waits for its start or took readings since the arm; a scan
    // that runs, or has results where none waited before its start. None when the meter gave no
    // answer.
    std::optional<bool> DatalogRuns();
    std::optional<bool> ScanRuns();
    // The scan's start request, sent again while the meter does not take it, but never to a scan
    // that runs.
    bool SendScanStart();
    // The handshake's wait for the meter to finish arming, and the commit and start after it.
    bool ArmFinished();
    bool CommitDatalogStart();
    // The pane's line for a start that did not start: the meter not connected, silent, or not
    // taking it.
    void TellNotStarted(StartWord word = StartWord::NotTaken);
    // What the meter holds of the run that ended: its count, or -1 when it gave none.
    std::int64_t ReadingsLeftInMeter() const;
    // What asks for the readings an ended run left in the meter.
    enum class LeftReadings { Stop, Start, Close };
    // After an end that left readings in the meter: what the meter still holds of the ended run
    // is read into it as the run's end reads, told, and its save offered. For Start and Close,
    // readings that still cannot be read are let go only when the user says so: false when not.
    bool ReadRestOfEndedRun(LeftReadings purpose);
    // The reads of the ended run's rest, with its own settings and without the text list.
    void ReadLeftReadings();
    // What the meter holds of the run after its stop (stopped: it took the stop), read by the
    // run's kind: a fast run's read-out with its times (the meter took its last reading by
    // endedBy), a slow run's blocks, a scan's buffers.
    void ReadRunsRestAfterStop(bool stopped, platform::time::Millis endedBy);
    // The text list the poll writes: none while the readings of an ended run are read.
    TextListCells* RunList();
    // One read of a slow datalog: what the meter counts waiting, read in blocks.
    PollReport PollSlowDatalog();
    // The scan buffers, read one a call until none holds results: what the meter took up to a
    // stop.
    void PollScanRest(bool stopped);
    // What a slow datalog's meter holds up to a stop, as ReadRunsRest reads it; then, while a
    // block is in doubt, the meter's count asked again.
    void ReadSlowDatalogRest(bool stopped);
    // The end's reads of what the meter holds after its stop (stopped: it took the stop), one
    // try of read at a time, until every reading the meter counted has come: a try that brings
    // none is made again, up to the misses a run goes on through.
    void ReadRunsRest(bool stopped, const std::function<PollReport()>& read);
    void SlowDatalogTick();
    void FastDatalogTick();
    void ScanTick();
    // After a tick whose request found the meter's connection lost: a meter back on the bus is
    // connected again, with the poll held while that asks or tells anything.
    void ReconnectAfterLostPoll();
    // What a poll learnt of the meter's count: had readings from the meter before it, and what
    // the meter said waited. A poll without a count leaves what the meter took since unknown.
    void CountTaken(std::int64_t had, const PollReport& report);
    // The end of the running run, by its own kind: timers off, the status line, the last append
    // or the offer to save.
    void EndRun();
    // The first steps of a datalog run's own end, once nothing it waits for is open: no poll, no
    // run, its status told; false while it waits.
    bool DatalogEndBegins();
    void EndSlowDatalogRun();
    void EndFastDatalogRun();
    void EndScanRun();
    bool RunIsScan() const;
    bool RunIsFast() const;
    // Shows what a tick left out, with the poll held: each kind once a run.
    void ReportPoll(const PollReport& report);
    // After the run's status line: the readings the run could not convert, did not receive or
    // did not read out, a meter that stopped answering, and a run given up for it.
    void ReportRunLeftOut();
    // Readings the run has had from the meter: stored, or lost on the way.
    std::int64_t ReadingsFromMeter() const;
    // Whether the meter's count of what it took is known at the end: the last poll got it, or
    // the read-out of a fast run did.
    bool RunCounted() const;
    // Readings the meter may have sent that did not arrive, where nothing has told yet whether it
    // had sent them: the run cannot be said saved while there are any.
    std::int64_t ReadingsUnsure() const;
    // The last append of a run with timed saving, then what became of the run's readings: said
    // saved only when the timed-save file holds every reading the run took; otherwise what it
    // lacks is told and the save of what the ring holds is offered. A restart keeps the file.
    void SaveRunsReadings(RunEnd how);
    // Scan only: whether the user goes on when the meter cannot take every Timer task.
    bool TimerTasksAccepted();
    void AnimateRunStatus(int phase);
    // The progress window reads the finished fast datalog into the ring; the meter took nothing
    // after the tick endedBy.
    void ReadOutFastDatalog(platform::time::Millis endedBy);
    // The computer's clock as it stands now, kept for the fast run's times.
    void LookAtFastRunClock();
    // An append to the timed-save file in its own format.
    void AppendTimed();
    // The save questions with the formats of the three filter entries.
    void SaveDataProc(const std::array<std::uint8_t, 3>& formats);
    void TimedAppend(const QString& path, std::uint8_t format);
    // The stored placement, or the first start's, fitted into the screen the window opens on.
    void applyPlacement();
    // The message pane's height in a window of this height: its designed height, but no more than
    // its share, so that a small window keeps room for the child windows.
    int messagePaneHeight(int windowHeight) const;
    QWidget* subWindowOf(QWidget* child) const;
    // A child window no larger than the area and wholly inside it.
    void FitIntoArea(QMdiSubWindow* frame) const;

    QMdiArea* mdiArea_;
    QLabel* connectionPanel_;
    QString connectionState_;
    QDockWidget* msgDock_ = nullptr;
    QDockWidget* browserDock_ = nullptr;
    QPointer<MsgFrm> msgFrm_;
    QPointer<BrowserFrm> browserFrm_;
    QPointer<BaseFrm> baseFrm_;
    QPointer<TextFrm> textFrm_;
    bool connecting_ = false;
    bool polling_ = false;
    bool readingLeftReadings_ = false;
    // The meter took the arm of the datalog start under way, which dropped every reading it held.
    bool armTaken_ = false;
    // The scan results the meter's buffers held before a scan's start request (-1: not known).
    std::int64_t scanWaitingBeforeStart_ = -1;
    // When a fast run's poll last asked the meter (the clock's ticks): it asks once a second.
    std::int64_t fastPolledAt_ = 0;
    bool timedSaveTick_ = false;
    // The timed-save file, held from the start of a run with timed saving until its end.
    platform::files::AppendTarget timedSaveFile_;
    // What a run left out, each said once a run.
    struct RunReports {
        bool storeFull = false;
        bool unknownTask = false;
        bool unlistedTask = false;
        bool convertError = false;
        std::int32_t notConverted = 0;
        std::int32_t notReceived = 0;
        std::int64_t notStored = 0;
        std::int64_t unknownResults = 0;
        // The readings the meter said it had taken: what it counted waiting on top of what the
        // run had had from it by then.
        std::int64_t taken = 0;
        // The read-out got no count, so what the meter took is unknown and was not read.
        bool notCounted = false;
        // The run ends because the meter stopped answering.
        bool gaveUp = false;
        // Timed saving was on at the start, and the readings its appends have written.
        bool timedSaving = false;
        std::int64_t appended = 0;
        // The end stopped reading while the meter may still hold readings of the run: it did
        // not take the stop, or stopped answering before they came.
        bool leftInMeter = false;
        // The meter may still hold readings of the ended run: the next Stop reads them, and Start
        // and closing the window read them and ask before letting them go.
        bool readingsLeft = false;
        // The settings the run took its readings with, for those read after its end.
        DataLogConfigRecord datalog{};
        TaskCountTable taskCount{};
        // The run's kind, as it started: what its ticks poll and its end saves.
        std::uint8_t mode = 0;
        bool fast = false;
        // The last poll got the meter's count; when it did, the last time one did (the start
        // until then).
        bool answered = true;
        double lastAnswer = 0;
    };
    RunReports runReports_;
    // Where the last read-out lost readings, for the times of those after them.
    std::vector<ReadoutGap> readoutGaps_;
    // The readings of a fast run's first second, as its times were first given.
    std::optional<std::int32_t> fastFirstGroup_;
    // The function command of the handshake keeps its last value for the functions it has none.
    QString datalogFunctionCommand_;
    bool checkingUsb_ = false;
    // The meters on the bus when the user last answered No to the retry question: the watch
    // asks again only when they change.
    std::optional<QStringList> declinedMeters_;
    bool unloaded_ = false;
};
