#pragma once

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

class QDockWidget;
class QLabel;
class QMdiArea;
class QTimer;
class QToolBar;
class BaseFrm;
class BrowserFrm;
class MsgFrm;
class TextFrm;

// Tarnwick's main window: an MDI frame titled Kestrelview with the message and project-tree panes
// docked at its edges, the run and window toolbars, the connection state in the first panel of its
// status bar, and the timers that drive the program.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: language and placement from the settings store, captions, SysInit, the first
    // connection attempt, the project wizard.
    void MDIForm_Load();
    void SysInit();
    // Shut-down, run when the window closes: stops a run at the meter, offers to save an edited
    // project, stores the placement and lets go of the meter and the windows.
    void MDIForm_Unload();

    // One connection attempt with its messages. An attempt never starts inside another one.
    void USBconnect();
    // The hot-plug watch: drops the session when the meter goes, connects when one comes.
    void TimerCheckUSB_Timer();

    // The text of panel 1 of the status bar: "USB connected" or "USB not connected".
    QString ConnectionState() const;
    void SetConnectionState(const QString& text);

    QMdiArea* mdiArea() const { return mdiArea_; }
    MsgFrm* msgFrm() const;
    BrowserFrm* browserFrm() const;
    // The MDI children, created on first use unless load is false.
    BaseFrm* baseFrm(bool load = true);
    TextFrm* textFrm(bool load = true);
    // Shows an MDI child in front of the others; a null child is left alone.
    void ShowChild(QWidget* child, bool maximised = false);
    void HideChild(QWidget* child);
    // Unloads a window, with its MDI frame when it has one.
    static void UnloadChild(QWidget* child);

    QTimer* TimerCheckUSB;   // hot-plug watch, 500 ms
    QTimer* USBReadTime;     // acquisition poll, 100 ms
    QTimer* TimerSaveTimer;  // timed save
    QToolBar* CommunicationToolbar;
    QToolBar* FormToolbar;
    QHash<QString, QIcon> imlToolbarIcons;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbars();
    void applyPlacement();
    QWidget* subWindowOf(QWidget* child) const;

    QMdiArea* mdiArea_;
    QLabel* connectionPanel_;
    QDockWidget* msgDock_ = nullptr;
    QDockWidget* browserDock_ = nullptr;
    QPointer<MsgFrm> msgFrm_;
    QPointer<BrowserFrm> browserFrm_;
    QPointer<BaseFrm> baseFrm_;
    QPointer<TextFrm> textFrm_;
    bool connecting_ = false;
    bool checkingUsb_ = false;
    bool unloaded_ = false;
};
