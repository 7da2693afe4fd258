#pragma once

#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/plots/DispFunctionModule.h"

#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class TickTimer;

// The project window of one slot; its tag is the slot number. It holds the reference list, the
// measurement page with its run buttons and plots, and the acquisition (Timer1) and replay
// (Timer2) timers. The run handlers are the link subsystem's part of the window, the plot
// handlers the plots' part.
class SensorProjFrm : public QWidget {
    Q_OBJECT

public:
    // The pictures of PauseAresBtn: paused (go on) and running (pause).
    static constexpr int PauseImagePaused = 1;
    static constexpr int PauseImageRunning = 2;

    explicit SensorProjFrm(int slot, QWidget* parent = nullptr);
    ~SensorProjFrm() override;

    QString Tag;
    int Slot() const { return Tag.toInt(); }

    QTabBar* TabStrip;
    // The three pages, each in an area that scrolls it when the window is smaller than it.
    QStackedWidget* Pages;
    QWidget* SpecifyCurvePic;
    QWidget* EditDataPic;
    QWidget* MeasWavePic;
    QTreeWidget* EditDataView;
    QPushButton* ImportAresBtn;  // import and export of the reference table
    QPushButton* ExportAresBtn;
    QWidget* PicSeprator;
    QPushButton* UndoAresBtn;
    QPushButton* RedoAresBtn;
    QCheckBox* ChkGridRef;
    QFrame* InfoFrame;  // the units of the reference picture's axes

    QPushButton* RecordAresBtn;
    QPushButton* EndAresBtn;
    QPushButton* ReplayAresBtn;
    QPushButton* PauseAresBtn;
    QPushButton* StopAresBtn;
    QPushButton* LowAresBtn;
    QPushButton* FastAresBtn;
    QPushButton* ColorAresBtn;
    QPushButton* ZoominHAresBtn;
    QPushButton* ZoomInVAresBtn;
    QPushButton* ZoomOutHAresBtn;
    QPushButton* ZoomOutVAresBtn;
    QPushButton* exportCom;
    QRadioButton* OptWave1;
    QRadioButton* OptWave2;
    QCheckBox* ChkGrid;
    QCheckBox* ChkLink;
    QLineEdit* TxtSample;
    QLabel* LabXUnit;
    QLabel* LabYUnit;
    QLabel* Recordpic;
    QScrollBar* HScroll1;
    QScrollBar* FlatScrollBar1;  // value plot
    QScrollBar* FlatScrollBar2;  // reading plot
    WavePlot* PicTime_Value;
    WavePlot* PicTime_Meas;
    TickTimer* Timer1;
    TickTimer* Timer2;
    // The picture PauseAresBtn shows.
    int PauseImage = PauseImageRunning;

    // What creation, opening and a property change set (see SensorWindows).
    void SetUp(const ProjectWindowTexts& texts, bool forProject);
    // The page shown: SpecifyCurvePic, EditDataPic or MeasWavePic.
    QWidget* CurrentPage() const;
    void TabStrip_Click();
    // Lays out the tab strip and the selected page, redraws its pictures and sets the status text.
    void Form_Resize();
    // The status text of the reference page: whether the project's table has been applied.
    QString RefPageStatus() const;
    // The reference list: the last press's position in the list, the pop-up menu and the double
    // click (add below the last row, else modify the selected row).
    void EditDataView_MouseDown(Qt::MouseButton button, const QPoint& at);
    void EditDataView_DblClick();
    void ShowRefDataPopupMenu();
    // The 1-based table row of the list's selected row (the current one when several are), 0 when
    // none is selected.
    int SelectedRefRow() const;
    // The close question; false keeps the window.
    bool Form_QueryUnload();
    void Form_Unload();

    // Recording (link subsystem).
    void RecordAresBtn_MouseClick();
    void Timer1_Timer();
    void TxtSample_KeyPress(int& keyAscii);
    void TxtSample_LostFocus();
    void TxtSample_MouseDown(Qt::MouseButton button);
    // End, replay, pause, stop and the replay speed (link subsystem).
    void EndAresBtn_MouseClick();
    void ReplayAresBtn_MouseClick();
    void PauseAresBtn_MouseClick();
    void StopAresBtn_MouseClick();
    void FastAresBtn_MouseClick();
    void LowAresBtn_MouseClick();
    void Timer2_Timer();

    // Plots (plots subsystem): pictures, navigation, colours and the exchange files.
    PictureBox* PicTime_Value_Background = nullptr;
    PictureBox* PicTime_Meas_Background = nullptr;
    PictureBox* PicRefBack = nullptr;
    PictureBox* PicRef = nullptr;
    QLabel* LabValX = nullptr;
    QLabel* LabValY = nullptr;
    QLabel* LabMeasX = nullptr;
    QLabel* LabMeasY = nullptr;
    QPushButton* ExportPicAresBtn = nullptr;
    QPushButton* ColorRfAresBtn = nullptr;
    WaveImages ValueImages;
    WaveImages MeasImages;
    RefImages RefPicture;

    // The plot area of the measurement page, holding the canvases, plots, bars and the time strip.
    QWidget* CreateMeasurePlots();
    // The rest of the plots' controls on the other pages, and every plot handler's connection.
    void CreatePlotControls();
    // The captions of the picture buttons that have no tip (ColorRfAresBtn, ExportPicAresBtn,
    // exportCom) and of the plot choice, grid and link boxes, called by the language procedure:
    // 1 English, 0 Chinese, others change nothing.
    void LoadPlotCaptions(int language);
    void ArrangeMeasurePage();
    void ArrangeRefPage();
    void CreateWaveBuffers();
    void DeleteWaveBuffers();
    void CreateRefBuffers();
    void DeleteRefBuffers();
    // Full redraw of the value plot (true) or the reading plot from the slot's record.
    void RedrawWave(bool valuePlot);
    void DrawRefLabels();
    void DrawRefGridOnly();
    // The model curve over the current picture; reportFailure: say so when it cannot be drawn.
    bool DrawRefCurve(bool reportFailure);

    void OptWave1_Click();
    void OptWave2_Click();
    void ChkGrid_Click();
    void ChkLink_Click();
    void ChkGridRef_Click();
    void FlatScrollBar1_Change();
    void FlatScrollBar2_Change();
    void HScroll1_Change();
    void ZoominHAresBtn_MouseClick();
    void ZoomOutHAresBtn_MouseClick();
    void ZoomInVAresBtn_MouseClick();
    void ZoomOutVAresBtn_MouseClick();
    void PicTime_Value_MouseDown(Qt::MouseButton button, int x, int y);
    void PicTime_Value_MouseMove(int x, int y);
    void PicTime_Value_MouseUp();
    void PicTime_Meas_MouseDown(Qt::MouseButton button, int x, int y);
    void PicTime_Meas_MouseMove(int x, int y);
    void PicTime_Meas_MouseUp();
    void ColorAresBtn_MouseClick();
    void ColorRfAresBtn_MouseClick();
    void ExportAresBtn_MouseClick();
    void ImportAresBtn_MouseClick();
    void exportCom_MouseClick();
    void ExportPicAresBtn_MouseClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The run state, shown only by which run controls are enabled.
    enum class RunState { Idle, Recording, Replaying, Paused };
    void setRunControls(RunState state);
    void sizeListColumns();
    void setPauseImage(int image);
    void setTimeBarPosition();
    void noteMissedReading();
    // Plots.
    void zoomVertical(bool in);
    void cursorDown(bool valuePlot, Qt::MouseButton button, int x, int y);
    void cursorMove(bool valuePlot, int x, int y);
    void showCursor(bool valuePlot, int x, int y);
    QWidget* measurePlots_ = nullptr;
    QWidget* refArea_ = nullptr;
    bool unloaded_ = false;
    QPoint listPress_;
};

// The project window of each slot, nullptr where none is open.
extern std::array<SensorProjFrm*, MaxProjects> g_ProjectForms;

// Full redraws of the reading plot and of the value plot of a slot's window.
void DrawWaveMeas(int slot);
void DrawWaveValue(int slot);
