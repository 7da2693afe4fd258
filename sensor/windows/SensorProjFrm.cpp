/*
 * Builds and runs the project window of one slot: a tab strip over three scrolled pages (reference
 * picture, reference list, and measurement plots with run controls), plus the window's close and
 * resize handling. The constructor builds the pages and lets CreateMeasurePlots and
 * CreatePlotControls add the plot widgets and their connections. It then creates the two tick
 * timers and registers the window in g_ProjectForms under its slot; Form_Unload and the destructor
 * clear that entry again. SetUp fills texts and control states and selects the opening page, and
 * every tab change and resize goes through Form_Resize, which redraws the page shown and sets the
 * status text. Events of the reference list's viewport and of the sample box arrive through
 * eventFilter and are passed to the handlers named after those controls.
 */
#include "sensor/windows/SensorProjFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/link/LinkWindows.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/ProjectWindowsHost.h"
#include "sensor/windows/WrapRow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

// Indexed by slot. Each window enters itself on construction and removes itself on unload or
// destruction, and the free DrawWaveValue and DrawWaveMeas functions find a slot's window through
// it.
std::array<SensorProjFrm*, MaxProjects> g_ProjectForms{};

namespace {

// Edge length in pixels of the square import, export, undo and redo buttons.
constexpr int kPictureButtonSize = 28;

// The sample period is at most four characters long: the box is as wide as four digits need.
int periodBoxWidth(const QLineEdit* box) {
    constexpr int kTextMargin = 2;  // the box's own space either side of its text
    // The style measures the frame the way it will draw it, so the width fits the frame the box
    // really gets.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QFontMetrics metrics = box->fontMetrics();
    const QMargins margins = box->textMargins();
    // Text width is the advance of four zeros, the margin on both sides, the box's own text
    // margins and one more pixel; the height is one line of text.
    const QSize text(metrics.horizontalAdvance(QStringLiteral("0000")) + 2 * kTextMargin +
                         margins.left() + margins.right() + 1,
                     metrics.height());
    // The style adds its frame and padding around that text size, so the width follows the font
    // and style in use.
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, box).width();
}

// Makes a button in parent and wires its click to form's handler when one is given. With nullptr
// nothing is connected here; the undo and redo lambdas below and CreatePlotControls connect those
// buttons instead.
QPushButton* button(QWidget* parent, void (SensorProjFrm::*handler)(), SensorProjFrm* form) {
    auto* b = new QPushButton(parent);
    if (handler) QObject::connect(b, &QPushButton::clicked, form, handler);
    return b;
}

}  // namespace

// The slot number becomes Tag, from which Slot() reads it back. The pages are created first
// because every control is built as a child of its page.
SensorProjFrm::SensorProjFrm(int slot, QWidget* parent)
    : QWidget(parent),
      Tag(QString::number(slot)),
      TabStrip(new QTabBar(this)),
      Pages(new QStackedWidget(this)),
      SpecifyCurvePic(new QWidget(Pages)),
      EditDataPic(new QWidget(Pages)),
      MeasWavePic(new QWidget(Pages)) {
    // Reference-curve page: the grid box and the units the picture's axes are in.
    ChkGridRef = new QCheckBox(QStringLiteral("   Grid"), SpecifyCurvePic);
    InfoFrame = new QFrame(SpecifyCurvePic);
    LabXUnit = new QLabel(InfoFrame);
    LabYUnit = new QLabel(InfoFrame);
    auto* units = new QHBoxLayout(InfoFrame);
    units->setContentsMargins(0, 0, 0, 0);
    units->addWidget(LabXUnit);
    units->addWidget(LabYUnit);
    auto* curveTop = new QHBoxLayout;
    curveTop->addWidget(ChkGridRef);
    curveTop->addWidget(InfoFrame);
    curveTop->addStretch();
    auto* curveLayout = new QVBoxLayout(SpecifyCurvePic);
    curveLayout->addLayout(curveTop);
    curveLayout->addStretch();

    // Reference-data page.
    EditDataView = new QTreeWidget(EditDataPic);
    // Five columns: SetUp sets their captions from the window texts and sizeListColumns sets their
    // widths.
    EditDataView->setColumnCount(5);
    EditDataView->setRootIsDecorated(false);
    EditDataView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are never edited in place; changes go through the host's add and change menu items.
    EditDataView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees presses, double clicks and resizes of the viewport where the rows are drawn.
    EditDataView->viewport()->installEventFilter(this);
    ImportAresBtn = button(EditDataPic, &SensorProjFrm::ImportAresBtn_MouseClick, this);
    ExportAresBtn = button(EditDataPic, &SensorProjFrm::ExportAresBtn_MouseClick, this);
    PicSeprator = new QFrame(EditDataPic);
    static_cast<QFrame*>(PicSeprator)->setFrameShape(QFrame::VLine);
    // Undo and redo act on this window's slot, which the member-pointer form of button() cannot
    // pass, so they get lambdas instead.
    UndoAresBtn = button(EditDataPic, nullptr, this);
    RedoAresBtn = button(EditDataPic, nullptr, this);
    connect(UndoAresBtn, &QPushButton::clicked, this, [this] { UndoRefEdit(Slot()); });
    connect(RedoAresBtn, &QPushButton::clicked, this, [this] { RedoRefEdit(Slot()); });
    const QStyle* look = style();
    ImportAresBtn->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    ExportAresBtn->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
    UndoAresBtn->setIcon(look->standardIcon(QStyle::SP_ArrowBack));
    RedoAresBtn->setIcon(look->standardIcon(QStyle::SP_ArrowForward));
    auto* dataLayout = new QVBoxLayout(EditDataPic);
    auto* buttonBar = new QHBoxLayout;
    for (QPushButton* b : {ImportAresBtn, ExportAresBtn, UndoAresBtn, RedoAresBtn})
        b->setFixedSize(kPictureButtonSize, kPictureButtonSize);
    buttonBar->addWidget(ImportAresBtn);
    buttonBar->addWidget(ExportAresBtn);
    buttonBar->addWidget(PicSeprator);
    buttonBar->addWidget(UndoAresBtn);
    buttonBar->addWidget(RedoAresBtn);
    buttonBar->addStretch();
    dataLayout->addLayout(buttonBar);
    dataLayout->addWidget(EditDataView, 1);

    // Measurement page.
    QWidget* m = MeasWavePic;
    RecordAresBtn = button(m, &SensorProjFrm::RecordAresBtn_MouseClick, this);
    EndAresBtn = button(m, &SensorProjFrm::EndAresBtn_MouseClick, this);
    ReplayAresBtn = button(m, &SensorProjFrm::ReplayAresBtn_MouseClick, this);
    PauseAresBtn = button(m, &SensorProjFrm::PauseAresBtn_MouseClick, this);
    StopAresBtn = button(m, &SensorProjFrm::StopAresBtn_MouseClick, this);
    LowAresBtn = button(m, &SensorProjFrm::LowAresBtn_MouseClick, this);
    FastAresBtn = button(m, &SensorProjFrm::FastAresBtn_MouseClick, this);
    // No handler here: CreatePlotControls connects the colour and zoom buttons once the plot
    // widgets exist.
    ColorAresBtn = button(m, nullptr, this);
    ZoominHAresBtn = button(m, nullptr, this);
    ZoomInVAresBtn = button(m, nullptr, this);
    ZoomOutHAresBtn = button(m, nullptr, this);
    ZoomOutVAresBtn = button(m, nullptr, this);
    exportCom = button(m, &SensorProjFrm::exportCom_MouseClick, this);
    OptWave1 = new QRadioButton(QStringLiteral("Wave1"), m);
    OptWave2 = new QRadioButton(QStringLiteral("Wave2"), m);
    ChkGrid = new QCheckBox(QStringLiteral("   Grid"), m);
    ChkLink = new QCheckBox(QStringLiteral("   Link"), m);
    TxtSample = new QLineEdit(m);
    // Key presses, focus loss and mouse presses of the sample box go through eventFilter to the
    // TxtSample handlers.
    TxtSample->installEventFilter(this);
    TxtSample->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9.]{0,4}")), TxtSample));
    Recordpic = new QLabel(QStringLiteral("REC"), m);
    Recordpic->setVisible(false);
    HScroll1 = new QScrollBar(Qt::Horizontal, m);
    TxtSample->setFixedWidth(periodBoxWidth(TxtSample));
    // A narrow window (tiled beside another) takes the run controls in up to three rows and the
    // others in up to two, so it can be as narrow as the plots allow.
    auto* runRow = new WrapRow(3);
    for (QWidget* w : std::initializer_list<QWidget*>{RecordAresBtn, EndAresBtn, ReplayAresBtn,
                                                      PauseAresBtn, StopAresBtn, LowAresBtn,
                                                      FastAresBtn, exportCom, TxtSample})
        runRow->addWidget(w);
    // The zoom buttons carry their captions in a row of their own, so that no caption is cut at the
    // window's first size.
    auto* viewRow = new WrapRow(2);
    for (QWidget* w :
         std::initializer_list<QWidget*>{OptWave1, OptWave2, ChkGrid, ChkLink, ColorAresBtn})
        viewRow->addWidget(w);
    auto* zoomRow = new WrapRow(2);
    for (QWidget* w : std::initializer_list<QWidget*>{ZoominHAresBtn, ZoomOutHAresBtn,
                                                      ZoomInVAresBtn, ZoomOutVAresBtn})
        zoomRow->addWidget(w);
    auto* measLayout = new QVBoxLayout(m);
    // CreateMeasurePlots moves Recordpic and HScroll1 into the plot area, so both must exist
    // before this call.
    measLayout->addWidget(CreateMeasurePlots(), 1);
    measLayout->addLayout(runRow);
    measLayout->addLayout(viewRow);
    measLayout->addLayout(zoomRow);

    // A page smaller than its controls need (tiled beside or above other windows) scrolls, so
    // that none is cut, squeezed or laid over another.
    for (QWidget* page : {SpecifyCurvePic, EditDataPic, MeasWavePic}) {
        // A resizable widget grows with the area and only scrolls once the area is smaller than
        // the page's minimum size.
        auto* scroll = new QScrollArea(Pages);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(page);
        // Pages are added in tab order, so tab index 0, 1 and 2 show the reference picture, the
        // list and the measurement page.
        Pages->addWidget(scroll);
    }
    TabStrip->addTab(g_RefCurveTitle);
    TabStrip->addTab(g_EditDataTitle);
    TabStrip->addTab(g_MeasureCurveTitle);
    TabStrip->setTabData(0, QStringLiteral("SensorSpecifyCurve"));
    TabStrip->setTabData(1, QStringLiteral("SensorEditData"));
    TabStrip->setTabData(2, QStringLiteral("SensorMeasureCurve"));
    NameControls({{RecordAresBtn, "RecordAresBtn"},
                  {EndAresBtn, "EndAresBtn"},
                  {ReplayAresBtn, "ReplayAresBtn"},
                  {PauseAresBtn, "PauseAresBtn"},
                  {StopAresBtn, "StopAresBtn"},
                  {LowAresBtn, "LowAresBtn"},
                  {FastAresBtn, "FastAresBtn"},
                  {ColorAresBtn, "ColorAresBtn"},
                  {ZoominHAresBtn, "ZoominHAresBtn"},
                  {ZoomInVAresBtn, "ZoomInVAresBtn"},
                  {ZoomOutHAresBtn, "ZoomOutHAresBtn"},
                  {ZoomOutVAresBtn, "ZoomOutVAresBtn"},
                  {ImportAresBtn, "ImportAresBtn"},
                  {ExportAresBtn, "ExportAresBtn"},
                  {RedoAresBtn, "RedoAresBtn"},
                  {UndoAresBtn, "UndoAresBtn"},
                  {EditDataView, "EditDataView"},
                  {InfoFrame, "InfoFrame"},
                  {LabXUnit, "LabXUnit"},
                  {LabYUnit, "LabYUnit"},
                  {TabStrip, "TabStrip"}});
    // The index the signal carries is ignored; TabStrip_Click reads currentIndex itself.
    connect(TabStrip, &QTabBar::currentChanged, this, [this] { TabStrip_Click(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabStrip);
    layout->addWidget(Pages, 1);

    // Must follow the page layouts: it inserts the reference picture into SpecifyCurvePic's column
    // and connects the scroll bars that CreateMeasurePlots made.
    CreatePlotControls();
    setPauseImage(PauseImageRunning);
    // Both timers start with DefaultSampleMs; SetUp then disables them and gives Timer1 the
    // project's interval.
    Timer1 = new TickTimer(this, DefaultSampleMs, [this] { Timer1_Timer(); });
    Timer2 = new TickTimer(this, DefaultSampleMs, [this] { Timer2_Timer(); });
    // Registered last, once every control the redraw functions touch exists.
    g_ProjectForms[slot] = this;
}

SensorProjFrm::~SensorProjFrm() {
    // Clears the entry only while it still names this window, so a window opened later in the same
    // slot stays registered.
    const int slot = Slot();
    if (slot >= 0 && slot < MaxProjects && g_ProjectForms[slot] == this)
        g_ProjectForms[slot] = nullptr;
}

void SensorProjFrm::SetUp(const ProjectWindowTexts& texts, bool forProject) {
    const int slot = Slot();
    setWindowTitle(texts.Caption);
    EditDataView->setHeaderLabels(QStringList(texts.Headers.begin(), texts.Headers.end()));
    // Any acquisition still running stops before the controls are reset to their idle state below.
    Timer1->SetEnabled(false);
    // A replay would go on over plots that no longer hold its samples.
    Timer2->SetEnabled(false);
    Timer1->SetInterval(texts.TimerIntervalMs);
    TxtSample->setText(texts.SampleText);
    LabXUnit->setText(texts.XUnitLabel);
    LabYUnit->setText(texts.YUnitLabel);
    OptWave1->setChecked(true);
    RecordAresBtn->setEnabled(true);
    // Only Record, the sample box and Export stay usable, the state before any recording starts.
    for (QWidget* w :
         std::initializer_list<QWidget*>{EndAresBtn, ReplayAresBtn, PauseAresBtn, StopAresBtn,
                                         FastAresBtn, LowAresBtn, ZoomInVAresBtn, ZoomOutVAresBtn})
        w->setEnabled(false);
    TxtSample->setEnabled(true);
    exportCom->setEnabled(true);
    HScroll1->setEnabled(false);
    FlatScrollBar1->setVisible(false);
    FlatScrollBar2->setVisible(false);
    Recordpic->setVisible(false);
    // Only a new or opened project clears the list, the undo and redo state and the captions; with
    // forProject false they stay as they are.
    if (forProject) {
        EditDataView->clear();
        UndoAresBtn->setEnabled(false);
        RedoAresBtn->setEnabled(false);
        // The boxes take the value plot's stored choices, matching OptWave1 being checked above.
        ChkGrid->setChecked(g_ValueView[slot].GridOn);
        ChkLink->setChecked(g_ValueView[slot].LinkOn);
        ChkGridRef->setChecked(g_RefCurve[slot].GridOn);
        RecordAresBtn->setText(texts.Record);
        EndAresBtn->setText(texts.End);
        ReplayAresBtn->setText(texts.Replay);
        PauseAresBtn->setText(texts.Pause);
        StopAresBtn->setText(texts.Stop);
        LowAresBtn->setText(texts.Low);
        FastAresBtn->setText(texts.Fast);
        ColorAresBtn->setText(texts.Color);
        ZoominHAresBtn->setText(texts.ZoomIn + QStringLiteral(" H"));
        ZoomInVAresBtn->setText(texts.ZoomIn + QStringLiteral(" V"));
        ZoomOutHAresBtn->setText(texts.ZoomOut + QStringLiteral(" H"));
        ZoomOutVAresBtn->setText(texts.ZoomOut + QStringLiteral(" V"));
    }
    // A standard sensor has no reference table: it opens on its plots.
    const int page = g_SensorProj[slot].StdSensor ? 2 : 1;
    // setCurrentIndex emits currentChanged only when the index changes, so an already selected
    // page is redrawn by calling TabStrip_Click directly.
    if (TabStrip->currentIndex() == page)
        TabStrip_Click();
    else
        TabStrip->setCurrentIndex(page);
}

QWidget* SensorProjFrm::CurrentPage() const {
    // Each stack entry is a QScrollArea wrapping a page, so the page is its widget; an empty stack
    // gives nullptr.
    const auto* scroll = qobject_cast<const QScrollArea*>(Pages->currentWidget());
    return scroll ? scroll->widget() : nullptr;
}

void SensorProjFrm::TabStrip_Click() {
    // ShowProjectPage takes the page 1-based: tab index 2, the measurement page, is page 3.
    ShowProjectPage(Slot(), TabStrip->currentIndex() + 1);
    Form_Resize();
}

void SensorProjFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void SensorProjFrm::Form_Resize() {
    // An empty Tag would read as slot 0 through toInt, so an untagged window draws nothing; a
    // minimized window or parent also skips the redraw.
    if (Tag.isEmpty() || isMinimized() || (parentWidget() && parentWidget()->isMinimized())) return;
    const int slot = Slot();
    if (slot < 0 || slot >= MaxProjects) return;
    // Writes panel 1 of the link windows when they are installed, and does nothing otherwise.
    const auto status = [](const QString& text) {
        if (LinkWindows* windows = InstalledLinkWindows()) windows->SetPanelText(1, text);
    };
    switch (TabStrip->currentIndex()) {
        case 0:
            DrawRefLabels();
            DrawRefGridOnly();
            // g_RefCount is brought up to date from the slot's table before the curve may be
            // drawn.
            g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
            // Only applying a table reports a curve that cannot be drawn; a redraw stays silent.
            // The meter converts a standard sensor itself: it has no table to draw.
            if (!g_SensorProj[slot].StdSensor && g_ProjInfo[slot].CurveApplied) DrawRefCurve(false);
            status(RefPageStatus());
            break;
        case 1:
            sizeListColumns();
            status(QString());
            break;
        default:
            // The measurement page redraws both of the slot's plots.
            DrawWaveValue(slot);
            DrawWaveMeas(slot);
            status(QString());
            break;
    }
}

// Shares of the list's width, none narrower than its header's caption: in a narrow window the list
// scrolls sideways instead. The list takes its size only after the window has, when it is first
// shown, so the shares follow the list's own size.
void SensorProjFrm::sizeListColumns() {
    // For a viewport 600 px wide the shares are 100, 120, 120, 120 and 85 px, about 545 in all,
    // each raised to its header's size hint when that is wider.
    const int w = EditDataView->viewport()->width();
    const int widths[] = {w / 6, w / 5, w / 5, w / 5, w / 7};
    for (int column = 0; column < 5; ++column)
        EditDataView->setColumnWidth(
            column, std::max(widths[column], EditDataView->header()->sectionSizeHint(column)));
}

QString SensorProjFrm::RefPageStatus() const {
    // A standard sensor gets no status text; otherwise the text reports the slot's CurveApplied
    // flag.
    if (g_SensorProj[Slot()].StdSensor) return QString();
    return g_ProjInfo[Slot()].CurveApplied
               ? LangText("The data has been apllied", "数据已应用")
               : LangText("The data has not been apllied", "数据未应用");
}

// --- The reference list ------------------------------------------------------------------------

void SensorProjFrm::EditDataView_MouseDown(Qt::MouseButton pressed, const QPoint& at) {
    // The position is kept for EditDataView_DblClick, which compares it with the last row.
    listPress_ = at;
    if (pressed == Qt::RightButton) ShowRefDataPopupMenu();
}

void SensorProjFrm::ShowRefDataPopupMenu() {
    ProjectWindowsHost* host = InstalledProjectWindowsHost();
    const int slot = ActiveProjectSlot();
    // With no host or no active project there is no menu.
    if (!host || slot < 0) return;
    if (g_SensorProj[slot].StdSensor) {
        MsgBox(LangText("Temperature sensor task does not need a reference points!",
                        "温度传感器任务不需要参考点!"),
               Buttons::OK, Icon::Exclamation);
        return;
    }
    // The menu is told whether the table still has room for a point and whether the list has rows
    // to act on.
    host->PopUpRefDataMenu(LastRefPointIndex(g_RefPoints[Slot()]) < MaxRefPoints,
                           EditDataView->topLevelItemCount() > 0);
}

void SensorProjFrm::EditDataView_DblClick() {
    ProjectWindowsHost* host = InstalledProjectWindowsHost();
    if (!host) return;
    const int n = EditDataView->topLevelItemCount();
    // An empty list turns any double click into adding a point.
    if (n == 0) return host->mnuPopEditDataAdd_Click();
    // Below the last row, wherever the list is scrolled to, a double click adds a point.
    const QRect last = EditDataView->visualItemRect(EditDataView->topLevelItem(n - 1));
    if (listPress_.y() > last.bottom()) {
        // A double click below the rows of a full table adds nothing.
        if (LastRefPointIndex(g_RefPoints[Slot()]) < MaxRefPoints) host->mnuPopEditDataAdd_Click();
        return;
    }
    host->mnuPopEditDataChange_Click();
}

int SensorProjFrm::SelectedRefRow() const {
    // The current item counts only while it is selected; otherwise the first item selectedItems
    // returns is used.
    QTreeWidgetItem* current = EditDataView->currentItem();
    if (!current || !current->isSelected()) {
        const QList<QTreeWidgetItem*> selected = EditDataView->selectedItems();
        current = selected.isEmpty() ? nullptr : selected.front();
    }
    // Example: a selected third row gives 3, and no selected row gives 0.
    return current ? EditDataView->indexOfTopLevelItem(current) + 1 : 0;
}

// A project with unsaved changes is offered to be saved in place of the plain question; the
// recording ends only once every question has been answered, so a Cancel keeps it running.
// Closing all projects has asked about their changes before the first window closed.
bool SensorProjFrm::Form_QueryUnload() {
    // Whether a recording runs is read from End being enabled.
    const bool recording = EndAresBtn->isEnabled();
    if (recording &&
        MsgBox(LangText("Measuring is running, the action will stop and remove this project! ",
                        "测量正在进行，此操作将停止测量并移除此工程! "),
               Buttons::OKCancel, Icon::None, LangText("Warning", "警告")) != Answer::OK)
        return false;
    // While every project is closing, the save and remove questions are skipped, so only the
    // recording warning above can be asked.
    if (!g_ClosingAll) {
        if (UnsavedChanges(Slot())) {
            // A false result from OfferToSave keeps the window open.
            if (!OfferToSave(Slot())) return false;
        } else if (!recording &&
                   MsgBox(LangText("The action will remove this project!", "此操作将移除此工程!"),
                          Buttons::OKCancel, Icon::None,
                          LangText("Warning", "警告")) != Answer::OK) {
            return false;
        }
    }
    // Ending goes through the End button's own handler, as a click would.
    if (recording) EndAresBtn_MouseClick();
    return true;
}

void SensorProjFrm::Form_Unload() {
    // Marks the window so that a later closeEvent accepts without asking again.
    unloaded_ = true;
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    const int slot = Slot();
    if (g_ProjectForms[slot] == this) g_ProjectForms[slot] = nullptr;
    // The slot is released only after both timers are stopped and the registry entry is cleared.
    ReleaseProjectSlot(slot);
}

void SensorProjFrm::closeEvent(QCloseEvent* event) {
    // The first close asks and unloads; once unloaded_ is set, any further close is accepted
    // directly.
    if (!unloaded_) {
        if (!Form_QueryUnload()) {
            // Ignoring the event keeps the window open.
            event->ignore();
            return;
        }
        Form_Unload();
    }
    event->accept();
}

bool SensorProjFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditDataView->viewport()) {
        if (event->type() == QEvent::Resize) {
            // Columns follow the viewport's new width; returning false lets the list handle the
            // resize as well.
            sizeListColumns();
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            EditDataView_MouseDown(e->button(), e->position().toPoint());
            // The selection decides what the menu acts on; a right press leaves it as it is.
            return e->button() == Qt::RightButton;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The double click's own position replaces the stored press position, and the event is
            // consumed so the list does not act on it too.
            listPress_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            EditDataView_DblClick();
            return true;
        }
        return false;
    }
    // Events of any other watched object go to the base filter.
    if (watched != TxtSample) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Keys without a character of their own (arrows, Delete) never reach the filter, nor
            // do Tab and Shift+Tab, which move on to the next control and so apply the period.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
            const QString text = key->text();
            // Empty text or the character 0x7F passes to the box untouched.
            if (text.isEmpty() || text.at(0).unicode() == 0x7F) return false;
            int typed = text.at(0).unicode();
            // The handler gets the character code by reference and may set it to 0.
            TxtSample_KeyPress(typed);
            // A code set to 0 swallows the key; any other result lets the box insert the original
            // character, even if the handler changed the code.
            return typed == 0;
        }
        case QEvent::FocusOut:
            // Leaving the box lets its handler take up the typed period; the box still gets the
            // event.
            TxtSample_LostFocus();
            return false;
        case QEvent::MouseButtonPress:
            TxtSample_MouseDown(static_cast<QMouseEvent*>(event)->button());
            return false;
        default:
            return false;
    }
}
