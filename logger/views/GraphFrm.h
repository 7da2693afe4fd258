#pragma once

#include "logger/core/DataDefine.h"
#include "logger/views/GraphData.h"
#include "logger/views/GraphDraw.h"
#include "logger/views/GraphLayout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QScrollBar;
class QTimer;
class QToolButton;

// The plot picture of a graph window: shows the picture last drawn and reports the mouse.
class GraphPictureBox : public QWidget {
    Q_OBJECT

public:
    explicit GraphPictureBox(QWidget* parent = nullptr);
    QImage Image;

signals:
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A trend-graph window, an MDI child of the main window showing one measured item against time:
// the datalog channel, or one scan task. It lives in slot GraphIndex of GraphWindows and
// GraphSettings; while a run is active it follows the live end once a second, afterwards the user
// browses it by time and value. Only the main window's Graph button makes one.
class GraphFrm : public QWidget {
    Q_OBJECT

public:
    // Loads the window into a free slot: caption and item from SelectedItemCaption (scan) or the
    // datalog settings, default point and line settings, and the range by the run state.
    explicit GraphFrm(int slot, QWidget* parent = nullptr);
    // Frees the slot; GraphCount is the number of windows still open.
    ~GraphFrm() override;

    int GraphIndex = 0;
    TaskRecord Task;  // the item's task in a scan project
    bool FormLoaded = false;
    bool FirstPlotClick = true;

    GraphModel& Model() { return model_; }
    const GraphLook& Look() const { return look_; }
    const GraphPicture& Picture() const { return screen_; }

    // Reloads the point and line settings from the window's GraphSettings element.
    void GraphParameterRefresh();
    // Redraws the plot picture, or the picture for saving.
    void ReDrawPic();
    // The buttons' tips in the chosen language.
    void SetGraphButtonTips();
    // The Refresh and FitZoom boxes' captions and the unit's caption over the plot, in the
    // chosen language.
    void SetGraphCaptions();
    void ReDrawSavePic();
    // The refresh after every change of range: reduction, reading of the samples, redraw.
    void RefreshRange();

    void Form_Resize();
    void AutoRefreshTimer_Timer();
    void AutoRefreshCheck_Click();
    void ZoomFitSelfCheck_Click();
    void ZoomOutButton_Click();
    void ZoomInButton_Click();
    void H_Scroll_Left_Button_Click();
    void H_Scroll_Right_Button_Click();
    void WaveHScroll_Change(int value);
    void V_Scroll_Dn_Button_Click();
    void V_Scroll_Up_Button_Click();
    void WaveVScroll_Change(int value);
    void ZoomInButton_V_Click();
    void ZoomOutButton_V_Click();
    void Property_Button_Click();
    void SavePic_Button_Click();
    void TestPic_MouseDown(int x, int y);
    void TestPic_MouseMove(int x, int y);
    void TestPic_MouseUp();

    GraphPictureBox* TestPic;
    QImage ForSavePic;
    QScrollBar* WaveHScroll;
    QScrollBar* WaveVScroll;
    QToolButton* H_Scroll_Left_Button;
    QToolButton* H_Scroll_Right_Button;
    QToolButton* V_Scroll_Up_Button;
    QToolButton* V_Scroll_Dn_Button;
    QToolButton* ZoomInButton;
    QToolButton* ZoomOutButton;
    QToolButton* ZoomInButton_V;
    QToolButton* ZoomOutButton_V;
    QToolButton* Property_Button;
    QToolButton* SavePic_Button;
    QFrame* GraphOprFrame;
    QFrame* AutoRefreshFrame;
    QCheckBox* AutoRefreshCheck;
    QLabel* AutoRefreshLabel;
    QFrame* FitZoomFrame;
    QCheckBox* ZoomFitSelfCheck;
    QLabel* FitZoom;
    QLabel* X_Label;
    QLabel* Y_Label;
    QTimer* AutoRefreshTimer;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    GraphLayoutInput layoutInput() const;
    // The column at the right edge, top to bottom.
    std::vector<QWidget*> Tools() const;
    void Form_Load();
    // The scroll bars take the model's positions without running their change handlers.
    void syncBars();
    // Reads the samples of the range; first, on a follow-live tick, ends the range now.
    void readData(bool followNow = false);
    void showDrawError();
    void openSettings();

    GraphModel model_;
    GraphLook look_;
    GraphPicture screen_;
    GraphPicture save_;
    bool ticking_ = false;
    bool drawErrorShown_ = false;
};

constexpr int MaxGraphWindows = 16;
// The open graph windows by slot; a window frees its slot when it goes.
extern std::array<QPointer<GraphFrm>, MaxGraphWindows> GraphWindows;
