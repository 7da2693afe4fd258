/*
 * A window showing one item's trend graph. It builds its buttons, scroll bars and picture widget,
 * keeps a GraphModel for the range and the data, and uses two GraphPicture renderers: screen_ for
 * the widget's image and save_ for the fixed-size picture that is saved to a file. Handlers that
 * change time re-read the data and then redraw, while handlers that change value only redraw.
 * syncBars mirrors the model's bar positions back with signals blocked. A half-second timer
 * follows a running acquisition once per clock second, and without a run it stops and drops to
 * browsing.
 */
#include "logger/views/GraphFrm.h"

#include "logger/core/Function.h"
#include "logger/core/TimerGuards.h"
#include "logger/recording/SaveChecks.h"
#include "logger/views/GraphLayout.h"
#include "logger/views/PicSetFrm.h"
#include "platform/files/FileOutput.h"
#include "platform/ui/Ui.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

// One entry per open window; QPointer reads as null once its window is deleted.
std::array<QPointer<GraphFrm>, MaxGraphWindows> GraphWindows;

namespace {

constexpr int kRefreshIntervalMs = 500;
// The hour bar's maximum when a window opens.
constexpr int kHourBarDesignMax = 9600;
// From the window's top and left edges to the plot picture.
constexpr int kPictureMargin = 10;
constexpr int kButtonSize = 40;
// The picture a saved graph is drawn at (15000 x 12000 twips at 96 dots per inch).
const QSize kSavePictureSize(1000, 800);

QRgb RgbOf(std::int32_t bgr) {
    // Settings keep red in the low byte: 0x0000FF reads as red, which is what BgrOf(255, 0, 0)
    // stores.
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

std::int32_t BgrOf(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// A magnifier with a plus or minus, and a bar that tells time (under it) from value (beside it).
QIcon ZoomIcon(bool in, bool time) {
    // A 24-pixel icon: a lens with its handle, a minus bar, a vertical bar that turns it into a
    // plus, and a green bar at the bottom for time or at the right for value.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.drawLine(QPointF(13.5, 13.5), QPointF(18, 18));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (in) p.drawLine(QPointF(9, 6), QPointF(9, 12));
    p.setPen(QPen(QColor(0, 128, 0), 2));
    if (time)
        p.drawLine(QPointF(2, 22), QPointF(22, 22));
    else
        p.drawLine(QPointF(22, 2), QPointF(22, 22));
    return QIcon(pixmap);
}

QToolButton* PictureButton(QWidget* parent, const QIcon& icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(tip);
    button->setAutoRaise(false);
    return button;
}

// A frame of the right-hand column holding a check box and its label, grey with green text.
QFrame* OptionFrame(QWidget* parent, QCheckBox*& check, QLabel*& label) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    check = new QCheckBox(frame);
    label = new QLabel(frame);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(check, 0, Qt::AlignHCenter);
    layout->addWidget(label);
    return frame;
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

// Writes the picture as a Windows bitmap under the name as typed, replacing any earlier file only
// with a whole one.
bool SaveBitmap(const QImage& image, const QString& path) {
    // The bitmap is encoded in memory first, so a failed encoding leaves any existing file
    // untouched; the result is false when either the encoding or the write fails.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "BMP") &&
           platform::files::ReplaceFile(path, bytes.constData(),
                                        static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The plot picture
// ---------------------------------------------------------------------------------------------

GraphPictureBox::GraphPictureBox(QWidget* parent) : QWidget(parent) {
    // Tracking sends moves with no button held, which the X and Y readings and the cursor's exit
    // check rely on.
    setMouseTracking(true);
    // The image covers the whole widget after each redraw, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphPictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Image);
}

void GraphPictureBox::mousePressEvent(QMouseEvent* event) {
    // Positions are rounded to whole pixels, the units the plot geometry uses.
    emit mouseDown(qRound(event->position().x()), qRound(event->position().y()));
}

void GraphPictureBox::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(qRound(event->position().x()), qRound(event->position().y()));
}

void GraphPictureBox::mouseReleaseEvent(QMouseEvent*) {
    emit mouseUp();
}

// ---------------------------------------------------------------------------------------------
// Load and unload
// ---------------------------------------------------------------------------------------------

GraphFrm::GraphFrm(int slot, QWidget* parent)
    : QWidget(parent),
      TestPic(new GraphPictureBox(this)),
      ForSavePic(kSavePictureSize, QImage::Format_RGB32),
      WaveHScroll(new QScrollBar(Qt::Horizontal, this)),
      WaveVScroll(new QScrollBar(Qt::Vertical, this)),
      AutoRefreshTimer(new QTimer(this)) {
    // Closing deletes the window, which runs the destructor and frees its slot.
    setAttribute(Qt::WA_DeleteOnClose);
    // The slot must be set before Form_Load, which indexes GraphSettings with it.
    GraphIndex = slot;
    buildControls();
    Form_Load();
}

GraphFrm::~GraphFrm() {
    AutoRefreshTimer->stop();
    // The slot is free again at once, so the next window can never land on a live one.
    if (GraphIndex >= 0 && GraphIndex < MaxGraphWindows && GraphWindows[GraphIndex] == this)
        GraphWindows[GraphIndex] = nullptr;
    // Recounted from the slots, leaving this window out.
    GraphCount = 0;
    for (const QPointer<GraphFrm>& graph : GraphWindows)
        if (graph && graph != this) ++GraphCount;
}

void GraphFrm::buildControls() {
    const auto arrow = [this](QStyle::StandardPixmap pixmap) {
        return style()->standardIcon(pixmap);
    };
    H_Scroll_Left_Button = PictureButton(this, arrow(QStyle::SP_ArrowLeft), QString());
    H_Scroll_Right_Button = PictureButton(this, arrow(QStyle::SP_ArrowRight), QString());
    V_Scroll_Up_Button = PictureButton(this, arrow(QStyle::SP_ArrowUp), QString());
    V_Scroll_Dn_Button = PictureButton(this, arrow(QStyle::SP_ArrowDown), QString());
    for (QToolButton* b :
         {H_Scroll_Left_Button, H_Scroll_Right_Button, V_Scroll_Up_Button, V_Scroll_Dn_Button})
        b->setIconSize(QSize(10, 10));

    GraphOprFrame = new QFrame(this);
    ZoomInButton = PictureButton(GraphOprFrame, ZoomIcon(true, true), QString());
    ZoomOutButton = PictureButton(GraphOprFrame, ZoomIcon(false, true), QString());
    ZoomInButton_V = PictureButton(GraphOprFrame, ZoomIcon(true, false), QString());
    ZoomOutButton_V = PictureButton(GraphOprFrame, ZoomIcon(false, false), QString());
    Property_Button =
        PictureButton(GraphOprFrame, arrow(QStyle::SP_FileDialogDetailedView), QString());
    SavePic_Button = PictureButton(GraphOprFrame, arrow(QStyle::SP_DialogSaveButton), QString());
    SetGraphButtonTips();
    for (QToolButton* b : {ZoomInButton, ZoomOutButton, ZoomInButton_V, ZoomOutButton_V,
                           Property_Button, SavePic_Button}) {
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setIconSize(QSize(24, 24));
    }
    AutoRefreshFrame = OptionFrame(GraphOprFrame, AutoRefreshCheck, AutoRefreshLabel);
    FitZoomFrame = OptionFrame(GraphOprFrame, ZoomFitSelfCheck, FitZoom);
    // The caption labels exist only once OptionFrame has made them.
    SetGraphCaptions();
    X_Label = new QLabel(GraphOprFrame);
    Y_Label = new QLabel(GraphOprFrame);

    AutoRefreshTimer->setInterval(kRefreshIntervalMs);
    connect(AutoRefreshTimer, &QTimer::timeout, this, &GraphFrm::AutoRefreshTimer_Timer);
    // These connections exist before Form_Load, so its setChecked calls run the check handlers.
    connect(AutoRefreshCheck, &QCheckBox::toggled, this, &GraphFrm::AutoRefreshCheck_Click);
    connect(ZoomFitSelfCheck, &QCheckBox::toggled, this, &GraphFrm::ZoomFitSelfCheck_Click);
    connect(ZoomOutButton, &QToolButton::clicked, this, &GraphFrm::ZoomOutButton_Click);
    connect(ZoomInButton, &QToolButton::clicked, this, &GraphFrm::ZoomInButton_Click);
    connect(H_Scroll_Left_Button, &QToolButton::clicked, this,
            &GraphFrm::H_Scroll_Left_Button_Click);
    connect(H_Scroll_Right_Button, &QToolButton::clicked, this,
            &GraphFrm::H_Scroll_Right_Button_Click);
    connect(WaveHScroll, &QScrollBar::valueChanged, this, &GraphFrm::WaveHScroll_Change);
    connect(V_Scroll_Dn_Button, &QToolButton::clicked, this, &GraphFrm::V_Scroll_Dn_Button_Click);
    connect(V_Scroll_Up_Button, &QToolButton::clicked, this, &GraphFrm::V_Scroll_Up_Button_Click);
    connect(WaveVScroll, &QScrollBar::valueChanged, this, &GraphFrm::WaveVScroll_Change);
    connect(ZoomInButton_V, &QToolButton::clicked, this, &GraphFrm::ZoomInButton_V_Click);
    connect(ZoomOutButton_V, &QToolButton::clicked, this, &GraphFrm::ZoomOutButton_V_Click);
    connect(Property_Button, &QToolButton::clicked, this, &GraphFrm::Property_Button_Click);
    connect(SavePic_Button, &QToolButton::clicked, this, &GraphFrm::SavePic_Button_Click);
    connect(TestPic, &GraphPictureBox::mouseDown, this, &GraphFrm::TestPic_MouseDown);
    connect(TestPic, &GraphPictureBox::mouseMove, this, &GraphFrm::TestPic_MouseMove);
    connect(TestPic, &GraphPictureBox::mouseUp, this, &GraphFrm::TestPic_MouseUp);
}

void GraphFrm::Form_Load() {
    // Until this is set again at the end, WaveVScroll_Change ignores bar changes.
    FormLoaded = false;
    // The first click inside the plot also steps the range left once; see TestPic_MouseDown.
    FirstPlotClick = true;
    if (ProjectType == ProjectModeScan) {
        model_.Caption = SelectedItemCaption;
        Task = GetTaskRecord(ItemCodeOfCaption(model_.Caption));
        model_.FuncCode = Task.MeasFunc;
    } else {
        model_.Caption = QStringLiteral("Item") + QString::number(DataLogConfig.ItemNo + 100);
        DisplaySampleCount = 0;
        model_.FuncCode = DataLogConfig.MeasFunc;
    }
    setWindowTitle(model_.Caption);
    model_.ItemCode = ItemCodeOfCaption(model_.Caption);
    model_.ReDimWaveArrays(0);

    // A window opening resets its slot's look to the defaults and then copies them into look_.
    GraphSettingRecord& settings = GraphSettings[GraphIndex];
    settings.DotColor = BgrOf(255, 0, 0);
    settings.LineColor = BgrOf(255, 255, 0);
    settings.DotPixel = 2;
    settings.LineEnable = FlagTrue;
    GraphParameterRefresh();
    screen_.ItemLabels[0] = model_.Caption;
    save_.ItemLabels[0] = model_.Caption;

    model_.VZoomCiInit(model_.FuncCode);
    model_.PicUpDnLimit(model_.VStepIndex, model_.VBarValue, model_.FuncCode);
    model_.V_ValueInit(model_.FuncCode);
    model_.SetTimeBase(1);
    model_.HBarValue = 0;
    model_.HBarMax = kHourBarDesignMax;
    model_.AutoFit = true;
    syncBars();

    // Checking emits toggled, so ZoomFitSelfCheck_Click runs and redraws before any data is read.
    ZoomFitSelfCheck->setChecked(true);
    model_.FollowLive = true;
    // Without a run, AutoRefreshCheck_Click unchecks the box again, which puts the window into
    // browsing and stops the timer; the next line restarts it, and its first tick stops it again.
    AutoRefreshCheck->setChecked(true);
    AutoRefreshTimer->start();

    model_.WaveFirstIndex = 0;
    model_.WaveLastIndex = -1;
    const GraphSeconds now = SecondsOfDate(CurrentDateValue());
    model_.NowTime = now;
    // While recording, the window opens on the ten seconds up to now.
    if (AcquisitionRunning) {
        model_.WindowEnd = now;
        model_.WindowStart = now - 10;
        model_.FirstSampleTime = now;
    } else {
        // Otherwise the hour bar's range is set from now and the window shows the first samples,
        // whose bar positions are then pushed to the scroll bars.
        model_.F_GetHScroll_Max(now);
        model_.ShowFirstSamples();
        syncBars();
    }
    FormLoaded = true;
    readData();
}

void GraphFrm::GraphParameterRefresh() {
    const GraphSettingRecord& settings = GraphSettings[GraphIndex];
    look_.DotColor = RgbOf(settings.DotColor);
    look_.DotPixel = settings.DotPixel;
    // Any value but FlagFalse turns lines on.
    look_.LineEnable = settings.LineEnable != FlagFalse;
    look_.LineColor = RgbOf(settings.LineColor);
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void GraphFrm::readData(bool followNow) {
    try {
        // Following first moves the window to end at the model's present time.
        if (followNow) model_.FollowNow(model_.NowTime);
        model_.F_Compress_CommonDataMemory();
        model_.ReReadData();
    } catch (const std::exception&) {
        // Any std::exception from following, compressing or reading ends up here instead of
        // leaving the handler.
        showDrawError();
    }
}

// Once per tick or action at most, and with the refresh held while the box is open, so a fault
// that lasts never piles up boxes.
void GraphFrm::showDrawError() {
    // drawErrorShown_ is cleared at each timer tick and at each time-navigation action.
    if (drawErrorShown_) return;
    drawErrorShown_ = true;
    TimerHold hold(AutoRefreshTimer);
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("绘图出错！"), QStringLiteral("Draw graph error!")),
        platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
        LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
}

void GraphFrm::ReDrawPic() {
    // The image is remade only when the widget's size changed, and at least 3 by 3 so that each
    // layer is at least 1 by 1. Its grey fill stays as the border, because the renderer draws only
    // inside it.
    if (TestPic->Image.size() != TestPic->size()) {
        TestPic->Image = QImage(TestPic->size().expandedTo(QSize(3, 3)), QImage::Format_RGB32);
        TestPic->Image.fill(QColor(128, 128, 128));
    }
    screen_.ReDrawPic(model_, look_, TestPic->Image);
    // Redrawing may change the model's bar values, such as when the value range is fitted.
    syncBars();
    TestPic->update();
}

void GraphFrm::ReDrawSavePic() {
    // The save picture has a fixed size, so it looks the same whatever the window's size; the fill
    // gives it its grey border.
    ForSavePic.fill(QColor(128, 128, 128));
    save_.ReDrawPic(model_, look_, ForSavePic);
}

void GraphFrm::RefreshRange() {
    readData();
    ReDrawPic();
}

void GraphFrm::syncBars() {
    // Blocked signals keep setting the range and value from calling the change handlers, which
    // would re-read or redraw.
    const QSignalBlocker hold(WaveHScroll);
    const QSignalBlocker holdV(WaveVScroll);
    WaveHScroll->setRange(0, model_.HBarMax);
    WaveHScroll->setValue(model_.HBarValue);
    WaveVScroll->setRange(model_.VBarMin, model_.VBarMax);
    WaveVScroll->setValue(model_.VBarValue);
}

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

void GraphFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void GraphFrm::Form_Resize() {
    const GraphLayoutInput in = layoutInput();
    const QSize least = GraphMinimumSize(in);
    // The minimum size is set only when it changed, as setting it may resize the window and
    // re-enter this handler.
    if (minimumSize() != least) setMinimumSize(least);
    const GraphLayout layout = LayOutGraph(in);
    TestPic->setGeometry(layout.picture);
    GraphOprFrame->setGeometry(layout.toolFrame);
    const std::vector<QWidget*> tools = Tools();
    // The rectangles in layout.tools follow the order of Tools(), the same list that layoutInput
    // sized.
    for (std::size_t i = 0; i < tools.size(); ++i)
        tools[i]->setGeometry(layout.tools[i]);
    WaveHScroll->setGeometry(layout.horizontalBar);
    WaveVScroll->setGeometry(layout.verticalBar);
    V_Scroll_Up_Button->setGeometry(layout.upButton);
    V_Scroll_Dn_Button->setGeometry(layout.downButton);
    H_Scroll_Left_Button->setGeometry(layout.leftButton);
    H_Scroll_Right_Button->setGeometry(layout.rightButton);
    for (QWidget* button :
         {V_Scroll_Up_Button, V_Scroll_Dn_Button, H_Scroll_Left_Button, H_Scroll_Right_Button})
        button->raise();
    ReDrawPic();
}

GraphLayoutInput GraphFrm::layoutInput() const {
    GraphLayoutInput in;
    in.window = size();
    in.barExtent = WaveHScroll->sizeHint().height();
    in.margin = kPictureMargin;
    // The cursor readings are pixel numbers of up to five figures.
    const QSize reading(X_Label->fontMetrics().horizontalAdvance(QStringLiteral("-0000")),
                        X_Label->fontMetrics().height());
    for (QWidget* tool : Tools()) {
        const QSize natural = tool->sizeHint().expandedTo(tool->minimumSize());
        in.tools.push_back(tool == X_Label || tool == Y_Label ? reading : natural);
    }
    return in;
}

// layoutInput and Form_Resize both depend on this order.
std::vector<QWidget*> GraphFrm::Tools() const {
    return {ZoomInButton,   ZoomOutButton,    ZoomInButton_V, ZoomOutButton_V, Property_Button,
            SavePic_Button, AutoRefreshFrame, FitZoomFrame,   X_Label,         Y_Label};
}

void GraphFrm::SetGraphCaptions() {
    AutoRefreshLabel->setText(LanguageText(QStringLiteral("刷新"), QStringLiteral("Refresh")));
    FitZoom->setText(LanguageText(QStringLiteral("自动缩放"), QStringLiteral("FitZoom")));
    const QString unit = LanguageText(QStringLiteral("单位"), QStringLiteral("Unit"));
    // Both renderers take the caption, so the saved picture matches the screen.
    screen_.UnitCaption = unit;
    save_.UnitCaption = unit;
}

// ---------------------------------------------------------------------------------------------
// Follow live and fit
// ---------------------------------------------------------------------------------------------

void GraphFrm::AutoRefreshTimer_Timer() {
    // A tick that arrives while one is still running is skipped.
    if (ticking_) return;
    FlagScope tick(ticking_);
    // Each tick may show the error box again.
    drawErrorShown_ = false;
    model_.NowTime = SecondsOfDate(CurrentDateValue());
    // Once a second of the clock, whichever way it went: a clock set back must not keep the graph
    // waiting for the second it had reached.
    if (model_.NowTime == model_.LastTick) return;
    model_.LastTick = model_.NowTime;
    if (AcquisitionRunning) {
        readData(true);
        ReDrawPic();
        return;
    }
    // Without a run the range stays the one on screen, so browsing starts from what the user
    // sees rather than from an empty present second.
    AutoRefreshTimer->stop();
    // Unchecking emits toggled, which runs AutoRefreshCheck_Click; when the box is already clear
    // the handler is called directly, so browsing is set up either way.
    if (AutoRefreshCheck->isChecked())
        AutoRefreshCheck->setChecked(false);
    else
        AutoRefreshCheck_Click();
}

void GraphFrm::AutoRefreshCheck_Click() {
    const bool live = AutoRefreshCheck->isChecked();
    if (live && AcquisitionRunning) {
        model_.FollowLive = true;
        // While following live, the time bar and its arrows are disabled, because the window moves
        // by itself.
        SetEnabled({WaveHScroll, H_Scroll_Left_Button, H_Scroll_Right_Button}, false);
        AutoRefreshTimer->start();
        return;
    }
    if (live) {
        // Nothing to follow without a run: the box goes back, which browses.
        AutoRefreshCheck->setChecked(false);
        return;
    }
    model_.FollowLive = false;
    // This keeps WaveHScroll_Change from acting while the bar is moved to the range's start time.
    model_.ScrollEventsEnabled = false;
    AutoRefreshTimer->stop();
    model_.F_GetHScroll_Max(SecondsOfDate(CurrentDateValue()));
    SetEnabled({WaveHScroll, H_Scroll_Left_Button, H_Scroll_Right_Button}, true);
    model_.F_GetWaveHScrollValueFromStartTime();
    syncBars();
    model_.ScrollEventsEnabled = true;
}

void GraphFrm::ZoomFitSelfCheck_Click() {
    model_.AutoFit = ZoomFitSelfCheck->isChecked();
    // While the range is fitted to the data, the value bar and its arrows are disabled.
    SetEnabled({WaveVScroll, V_Scroll_Up_Button, V_Scroll_Dn_Button}, !model_.AutoFit);
    ReDrawPic();
}

// ---------------------------------------------------------------------------------------------
// Time and value navigation
// ---------------------------------------------------------------------------------------------

void GraphFrm::ZoomOutButton_Click() {
    drawErrorShown_ = false;
    // The model returns false when the time base cannot change, and then nothing is re-read.
    if (model_.ZoomOutTime()) RefreshRange();
}

void GraphFrm::ZoomInButton_Click() {
    drawErrorShown_ = false;
    if (model_.ZoomInTime()) RefreshRange();
}

void GraphFrm::H_Scroll_Left_Button_Click() {
    drawErrorShown_ = false;
    if (model_.StepLeft()) RefreshRange();
}

void GraphFrm::H_Scroll_Right_Button_Click() {
    drawErrorShown_ = false;
    if (model_.StepRight()) RefreshRange();
}

void GraphFrm::WaveHScroll_Change(int value) {
    if (!model_.ScrollEventsEnabled) return;
    drawErrorShown_ = false;
    // Moving the hour bar changes the time range, so the data is read again.
    model_.HourBarChanged(value);
    RefreshRange();
}

void GraphFrm::V_Scroll_Dn_Button_Click() {
    // Value changes only redraw, since the data in the range is unchanged.
    model_.StepDown();
    ReDrawPic();
}

void GraphFrm::V_Scroll_Up_Button_Click() {
    model_.StepUp();
    ReDrawPic();
}

void GraphFrm::WaveVScroll_Change(int value) {
    // Ignored while the window loads, as Form_Load sets the bar itself.
    if (!model_.ScrollEventsEnabled || !FormLoaded) return;
    model_.VBarChanged(value);
    ReDrawPic();
}

void GraphFrm::ZoomInButton_V_Click() {
    if (model_.ZoomInValue()) ReDrawPic();
}

void GraphFrm::ZoomOutButton_V_Click() {
    if (model_.ZoomOutValue()) ReDrawPic();
}

// ---------------------------------------------------------------------------------------------
// Settings, saving and the cursor
// ---------------------------------------------------------------------------------------------

void GraphFrm::openSettings() {
    // Tells the settings form which window's slot it edits.
    GraphPropertyIndex = static_cast<std::int16_t>(GraphIndex);
    ShowPicSetFrm(this);
}

void GraphFrm::Property_Button_Click() {
    openSettings();
}

void GraphFrm::SavePic_Button_Click() {
    platform::ui::FileDialogRequest request;
    request.title = LanguageText(QStringLiteral("保存"), QStringLiteral("Save"));
    request.folder = ProjectFolder;
    request.filter =
        LanguageText(QStringLiteral("所有文件 (*.bmp)"), QStringLiteral("All Files (*.bmp)"));
    const QString path = platform::ui::ui().saveFileName(request);
    // An empty path means the dialog was cancelled; the save is also refused when either check
    // fails.
    if (path.isEmpty() || RefuseTimedSaveFile(path) || !MayWriteOver(path)) return;
    // The save picture is drawn afresh just before writing, from the current model.
    ReDrawSavePic();
    if (!SaveBitmap(ForSavePic, path)) {
        platform::ui::MsgBox(LanguageText(QStringLiteral("图片保存失败！"),
                                          QStringLiteral("The picture could not be saved!")),
                             platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                             LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
    }
}

void GraphFrm::TestPic_MouseDown(int x, int y) {
    const QRect& legend = screen_.LegendRects[0];
    // Strict comparisons leave the box's edge pixels out; a click on the legend opens the settings
    // and does not place the cursor.
    if (x > legend.left() && x < legend.right() && y > legend.top() && y < legend.bottom()) {
        openSettings();
        return;
    }
    if (x > screen_.Left && x < screen_.Right && y > screen_.Top && y < screen_.Bottom) {
        // The first click inside the plot also steps the time range left, once per window.
        if (FirstPlotClick) {
            H_Scroll_Left_Button_Click();
            FirstPlotClick = false;
        }
        screen_.CursorActive = true;
        ReDrawPic();
    }
}

void GraphFrm::TestPic_MouseMove(int x, int y) {
    // The position is stored on every move, but inside the plot no redraw happens here, so the
    // cursor shows its new place at the next redraw, such as the timer's.
    screen_.CursorX = x;
    screen_.CursorY = y;
    const bool outside =
        x <= screen_.Left || x >= screen_.Right || y <= screen_.Top || y >= screen_.Bottom;
    if (outside && screen_.CursorActive) {
        screen_.CursorActive = false;
        ReDrawPic();
    }
    // The readings are pixel offsets from the plot's top-left corner and can be negative outside
    // it.
    X_Label->setText(QString::number(x - screen_.Left));
    Y_Label->setText(QString::number(y - screen_.Top));
}

void GraphFrm::TestPic_MouseUp() {
    // No redraw happens here, so the cursor stays drawn until the next redraw.
    screen_.CursorActive = false;
}

void GraphFrm::SetGraphButtonTips() {
    const std::pair<QToolButton*, std::pair<const char*, const char*>> tips[] = {
        {ZoomInButton, {"时间放大", "Zoom in time"}},
        {ZoomOutButton, {"时间缩小", "Zoom out time"}},
        {ZoomInButton_V, {"数值放大", "Zoom in value"}},
        {ZoomOutButton_V, {"数值缩小", "Zoom out value"}},
        {Property_Button, {"图形设置", "Graph Setting"}},
        {SavePic_Button, {"保存图片", "Save"}},
    };
    // The first text of each pair is UTF-8 and the second Latin-1; LanguageText picks one of them.
    for (const auto& [button, tip] : tips)
        button->setToolTip(
            LanguageText(QString::fromUtf8(tip.first), QString::fromLatin1(tip.second)));
}
