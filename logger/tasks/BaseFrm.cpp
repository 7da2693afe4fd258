/*
 * Runs the task-edit window: one tab per used task kind, each showing its own list of the tasks in
 * the shared Tasks table, plus a row of commands that act on the chosen task. The choice is kept
 * as a 1-based row position in SelectedIndex (NoRow when none), with its kind in CurrentKind.
 * Commands turn that position into a table row by reading the item code back from the row's first
 * column, so sorting a list never confuses them. Rebuilds, tab switches and highlights made by the
 * code set quiet_ around themselves, so the signal handlers wired in the constructor do not run
 * again. After each rebuild the button states are recomputed and the main window's tree and text
 * list are refreshed.
 */
#include "logger/tasks/BaseFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/MainWindowServices.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "logger/tasks/TaskListLayout.h"
#include "logger/tasks/TaskTable.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/MsgFrm.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTime>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// The one window that exists. The QPointer turns null by itself when that window is destroyed, so
// Loaded() then returns null.
QPointer<BaseFrm>& Instance() {
    static QPointer<BaseFrm> instance;
    return instance;
}

// Column slots a list can show: slot 0 is the item code, and 1 to 7 are the task's settings, as
// SlotHeader and CellText number them.
constexpr int ColumnSlots = 8;
// The SelectedIndex value that means no row is chosen.
constexpr std::int16_t NoRow = 255;
// The buttons keep their designed height where their captions need no more.
constexpr double ButtonHeightTwips = 585;
// From the window's edges to the strip, and from the strip's edges to the list and the buttons.
constexpr double StripMarginTwips = 100;
constexpr double ListInsetTwips = 50;
// Room a tab leaves around its caption.
constexpr long TabCaptionRoom = 24;
// Colour of the lines this window adds to the message log.
const QColor Blue(0, 0, 255);

// Twips per pixel. There are 1440 twips in an inch, so at 96 dpi a pixel is 15 twips; a widget
// that reports no positive dpi is taken as 96.
double TwipsPerPixel(const QWidget& widget) {
    const int dpi = widget.logicalDpiX();
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

// Converts twips to whole pixels, rounded to nearest: 585 twips at 96 dpi is 585 / 15 = 39 px.
int Px(const QWidget& widget, double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel(widget)));
}

// A column's header in a language (Chinese for 0, English otherwise).
QString SlotHeader(int slot, std::int16_t kind, std::uint8_t language) {
    // Each entry is English, then Chinese. Slot 5 is empty here because its header depends on the
    // kind.
    static const char* headers[][2] = {
        {"ScanItem", "扫描项目"},    {"Channel", "通道"},
        {"Measure", "测量"},         {"Range", "量程"},
        {"Resolution", "分辨率"},    {"", ""},
        {"SampleCount", "采样次数"}, {"SampleInterval(s)", "采样间隔(s)"}};
    static const char* slot5[][2] = {
        {"LastInterval(s)", "项目间隔(s)"}, {"Group No", "组号"}, {"StartTime", "开始时间"}};
    // Slot 5 shows LastInterval for the Auto kind, StartTime for the Timer kind and the group
    // number for every other kind, matching CellText. slot must be 0 to 7.
    const auto& names = slot != 5           ? headers[slot]
                        : kind == KindAuto  ? slot5[0]
                        : kind == KindTimer ? slot5[2]
                                            : slot5[1];
    // Language 0 takes the second entry, the Chinese one; any other value takes the English one.
    return QString::fromUtf8(names[language == 0 ? 1 : 0]);
}

// The start of a Timer task in the regional short date and long time; midnight shows the date.
QString StartTimeText(std::int32_t seconds) {
    // Seconds are counted from 1980-01-01, and floor keeps a negative count on the earlier day.
    // 172800 s gives 2 days, 1980-01-03, with nothing left over, so only the date shows; 172801 s
    // shows both date and time.
    const std::int32_t days = static_cast<std::int32_t>(std::floor(seconds / 86400.0));
    const QDate date = QDate(1980, 1, 1).addDays(days);
    if (seconds - days * 86400 == 0) return QLocale().toString(date, QLocale::ShortFormat);
    return DateTimeText(SecondsToDate(seconds));
}

// The text of a settings column. Slot 0 and any unknown slot give an empty text, since the caller
// writes the item code into column 0.
QString CellText(int slot, const TaskRecord& task, std::int16_t kind) {
    const TaskParams& p = task.Params;
    switch (slot) {
        case 1:
            return ChannelKey(task.Channel);
        case 2:
            return MeasFunctionName(task.MeasFunc);
        case 3:
            return RangeName(task.MeasFunc, task.Range);
        case 4:
            return ResolutionName(task.Resolution, task.MeasFunc);
        case 5:
            if (kind == KindAuto) return QString::number(p.LastInterval);
            if (kind == KindTimer) return StartTimeText(p.StartTime);
            return GroupKey(p.GroupNo);
        case 6:
            return QString::number(p.SampleCount);
        case 7:
            return QString::number(p.SampleInterval);
        default:
            return {};
    }
}

// Kinds that have a tab and a list: 0 up to UsedTaskKinds - 1. Entry points that take a kind from
// outside check it, since the per-kind arrays are indexed by it.
bool IsUsedKind(std::int16_t kind) {
    return kind >= 0 && kind < UsedTaskKinds;
}

// A box in the user's language.
void Box(const char* chinese, const char* english, platform::ui::Icon icon,
         const char* chineseTitle, const char* englishTitle) {
    // LanguageText picks the text and the title from their Chinese and English forms; the box
    // offers only an OK button.
    platform::ui::MsgBox(
        LanguageText(QString::fromUtf8(chinese), QString::fromUtf8(english)),
        platform::ui::Buttons::OK, icon,
        LanguageText(QString::fromUtf8(chineseTitle), QString::fromUtf8(englishTitle)));
}

}  // namespace

// Builds the controls, wires their signals and then runs Form_Load, so the lists are already
// filled when construction ends.
BaseFrm::BaseFrm(QWidget* parent)
    : QWidget(parent),
      TaskTabStripFrame(new QFrame(this)),
      TaskTabStrip(new QTabBar(this)),
      ButtonFrame(new QFrame(this)),
      AddTskButton(new QPushButton(ButtonFrame)),
      InsertTskButton(new QPushButton(ButtonFrame)),
      DelTskButton(new QPushButton(ButtonFrame)),
      EditTskButton(new QPushButton(ButtonFrame)),
      ConfigureButton(new QPushButton(ButtonFrame)) {
    // Registers this window as the one Loaded() returns; a window built later replaces it.
    Instance() = this;
    setWindowTitle(QStringLiteral("Task Edit"));
    TaskTabStripFrame->setFrameShape(QFrame::StyledPanel);
    TaskTabStrip->setShape(QTabBar::RoundedSouth);
    TaskTabStrip->setExpanding(false);
    // A window too narrow for the four tabs scrolls them.
    TaskTabStrip->setUsesScrollButtons(true);
    TaskTabStrip->setDrawBase(false);
    // The designed tabs; the caption procedure gives them the user's language.
    for (const char* tab : {"AUTO", "MANUAL", "EXT", "TIMER"})
        TaskTabStrip->addTab(QString::fromLatin1(tab));
    // Up is index 0 and Down is index 1; updownbutton_Click takes that index.
    updownbutton = {new QPushButton(ButtonFrame), new QPushButton(ButtonFrame)};

    // One frame and list per kind. All frames share one rectangle, and only the shown kind's frame
    // is visible.
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        ListFrame[kind] = new QFrame(this);
        QTreeWidget* list = new QTreeWidget(ListFrame[kind]);
        TaskListView[kind] = list;
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setAllColumnsShowFocus(true);
        // The commands read the item code back from the row text, so it is never edited.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->header()->setSectionsClickable(true);
        list->header()->setSortIndicatorShown(false);
        // Double clicks and mouse releases on the rows reach eventFilter.
        list->viewport()->installEventFilter(this);
        // Both arrow keys and code change the current item. Rows are passed as 1-based positions,
        // and quiet_ keeps changes made by this window's own code from running the click handler.
        connect(list, &QTreeWidget::currentItemChanged, this, [this, kind](QTreeWidgetItem* item) {
            if (quiet_ || !item) return;
            TaskListView_ItemClick(kind, TaskListView[kind]->indexOfTopLevelItem(item) + 1);
        });
        // A click on the row that is already current does not change the current item, so clicks
        // are caught here as well, to choose that row again.
        connect(list, &QTreeWidget::itemClicked, this, [this, kind](QTreeWidgetItem* item) {
            if (!quiet_ && item)
                TaskListView_ItemClick(kind, TaskListView[kind]->indexOfTopLevelItem(item) + 1);
        });
        // A header click sorts the list by that column.
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, kind](int column) { TaskListView_ColumnClick(kind, column); });
        // A click on the list's empty area clears the highlight, and with it the choice.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, kind, list] {
                    if (!quiet_ && list->selectedItems().isEmpty()) SelectionCleared(kind);
                });
    }
    // The tabs stand on the button frame where the buttons go on in rows below them.
    ListFrame[0]->raise();
    ButtonFrame->raise();
    TaskTabStrip->raise();
    NameControls();

    // With autoDefault off, giving a command button the focus does not make it a default button.
    for (QPushButton* button : {AddTskButton, InsertTskButton, DelTskButton, EditTskButton,
                                updownbutton[0], updownbutton[1], ConfigureButton})
        button->setAutoDefault(false);
    // Only a tab change made by the user rebuilds the list and chooses its first row; ShowKind
    // changes the tab quietly.
    connect(TaskTabStrip, &QTabBar::currentChanged, this, [this] {
        if (!quiet_) TaskTabStrip_Click();
    });
    connect(AddTskButton, &QPushButton::clicked, this, &BaseFrm::AddTskButton_Click);
    connect(InsertTskButton, &QPushButton::clicked, this, &BaseFrm::InsertTskButton_Click);
    connect(DelTskButton, &QPushButton::clicked, this, &BaseFrm::DelTskButton_Click);
    connect(EditTskButton, &QPushButton::clicked, this, &BaseFrm::EditTskButton_Click);
    connect(updownbutton[0], &QPushButton::clicked, this, [this] { updownbutton_Click(0); });
    connect(updownbutton[1], &QPushButton::clicked, this, [this] { updownbutton_Click(1); });
    connect(ConfigureButton, &QPushButton::clicked, this, &BaseFrm::ConfigureButton_Click);
    // The designed size is 12000 by 6000 twips, which is 800 by 400 px at 96 dpi.
    resize(Px(*this, 12000), Px(*this, 6000));
    SetBaseFrmCaptions(*this, 1);
    Form_Load();
}

// The controls carry their names, so what looks at the window (tests, accessibility) can tell
// them apart.
void BaseFrm::NameControls() {
    const std::pair<QObject*, const char*> named[] = {{TaskTabStripFrame, "TaskTabStripFrame"},
                                                      {TaskTabStrip, "TaskTabStrip"},
                                                      {ButtonFrame, "ButtonFrame"},
                                                      {AddTskButton, "AddTskButton"},
                                                      {InsertTskButton, "InsertTskButton"},
                                                      {DelTskButton, "DelTskButton"},
                                                      {EditTskButton, "EditTskButton"},
                                                      {updownbutton[0], "updownbutton0"},
                                                      {updownbutton[1], "updownbutton1"},
                                                      {ConfigureButton, "ConfigureButton"}};
    for (const auto& [control, name] : named)
        control->setObjectName(QString::fromLatin1(name));
    // Lists and frames are named by kind, for example ListFrame0 or TaskListView3.
    for (int kind = 0; kind < UsedTaskKinds; ++kind) {
        ListFrame[kind]->setObjectName(QStringLiteral("ListFrame%1").arg(kind));
        TaskListView[kind]->setObjectName(QStringLiteral("TaskListView%1").arg(kind));
    }
}

// Clearing the flag tells the rest of the program that this window is gone.
BaseFrm::~BaseFrm() {
    BaseFrmLoaded = FlagFalse;
}

BaseFrm* BaseFrm::Loaded() {
    return Instance();
}

// Shows the window inside the main window's child area when the main window services exist, and as
// a window of its own otherwise.
void BaseFrm::Show() {
    if (MainWindowServices* main = MainServices())
        main->ShowChild(this);
    else
        show();
}

// Opens on the Auto tab with no task chosen, so Delete and Edit start disabled. Every kind's list
// is filled, not only the shown one.
void BaseFrm::Form_Load() {
    BaseFrmLoaded = FlagTrue;
    SetBaseFrmCaptions();
    Form_Resize();
    ShowKind(KindAuto);
    DelTskButton->setEnabled(false);
    EditTskButton->setEnabled(false);
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind)
        RefreshTaskListView(kind);
}

// Activation marks the window as loaded again, even after Form_Unload.
void BaseFrm::Form_Activate() {
    BaseFrmLoaded = FlagTrue;
}

void BaseFrm::Form_Unload() {
    BaseFrmLoaded = FlagFalse;
}

// Lays every control out from LayOutTaskList; the window cannot be made smaller than that layout
// needs.
void BaseFrm::Form_Resize() {
    const TaskListLayoutInput in = layoutInput();
    const QSize least = TaskListMinimumSize(in);
    // The minimum is set only when it changes. A minimum larger than the current size resizes the
    // window, and that resize comes back here.
    if (minimumSize() != least) setMinimumSize(least);
    const TaskListLayout layout = LayOutTaskList(in);
    TaskTabStripFrame->setGeometry(layout.strip);
    const int inset = Px(*this, ListInsetTwips);
    for (int kind = 0; kind < UsedTaskKinds; ++kind) {
        // All frames take the same rectangle; only the shown one is visible.
        ListFrame[kind]->setGeometry(layout.list);
        TaskListView[kind]->setGeometry(
            QRect(QPoint(0, 0), layout.list.size()).adjusted(inset, inset, -inset, -inset));
    }
    TaskTabStrip->setGeometry(layout.tabs);
    ButtonFrame->setGeometry(layout.buttonFrame);
    const std::array<QPushButton*, 7> buttons = CommandButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(layout.buttons[i]);
}

// Gathers what the layout needs. It also sets the tab width style, so it must run before the tab
// strip's size hint is read.
TaskListLayoutInput BaseFrm::layoutInput() {
    const QWidget& w = *this;
    // The designed tab width, a fifteenth of the window; a tab whose caption needs more (Chinese
    // ones, larger fonts) grows.
    const long designed = std::lround(width() / 15.0) - TabCaptionRoom;
    TaskTabStrip->setStyleSheet(
        QStringLiteral("QTabBar::tab { min-width: %1px; }").arg(std::max(designed, 0L)));

    TaskListLayoutInput in;
    in.window = size();
    in.tabs = TaskTabStrip->sizeHint();
    in.margin = Px(w, StripMarginTwips);
    in.padding = Px(w, ListInsetTwips);
    // Add, Insert, Delete and Edit share one width; Up, Down and Configure take their own.
    const std::array<QPushButton*, 7> buttons = CommandButtons();
    int commonWidth = 0;
    for (std::size_t i = 0; i < 4; ++i)
        commonWidth = std::max(commonWidth, buttons[i]->sizeHint().width());
    // The height is the designed 585 twips unless the caption font needs more.
    const int height = std::max(Px(w, ButtonHeightTwips), AddTskButton->sizeHint().height());
    for (std::size_t i = 0; i < buttons.size(); ++i)
        in.buttons.emplace_back(i < 4 ? commonWidth : buttons[i]->sizeHint().width(), height);
    // Up and Down stay side by side.
    in.groups = {0, 1, 2, 3, 4, 4, 5};
    return in;
}

// This order matches the order of layout.buttons and of the groups set in layoutInput.
std::array<QPushButton*, 7> BaseFrm::CommandButtons() const {
    return {AddTskButton,    InsertTskButton, DelTskButton,   EditTskButton,
            updownbutton[0], updownbutton[1], ConfigureButton};
}

// Rebuilds one kind's list from the task table with the columns ColumnShown picks, keeps its sort,
// highlights the chosen row again and resets the buttons that depend on the row count.
void BaseFrm::RefreshTaskListView(std::int16_t kind) {
    if (!IsUsedKind(kind)) return;
    QTreeWidget* list = TaskListView[kind];
    const bool wasQuiet = quiet_;
    // Clearing and refilling fire currentItemChanged, and quiet_ stops those signals from choosing
    // rows. The old value is restored afterwards, so a call made inside another quiet step stays
    // quiet.
    quiet_ = true;
    list->clear();

    const std::vector<int> shownSlots = ShownSlots(kind);
    QStringList headers;
    for (const int slot : shownSlots)
        headers << SlotHeader(slot, kind, LanguageIndex);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);

    // The count is clamped to the table's bounds, so a bad count cannot read past Tasks.
    const int tasks = std::clamp<int>(TaskCount[kind], 0, MaxTaskCount);
    for (int i = 0; i < tasks; ++i) {
        const TaskRecord& task = Tasks[kind][i];
        auto* row = new QTreeWidgetItem(list);
        // The check box shows the task's Enabled; it is not a control of its own.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        row->setData(0, Qt::CheckStateRole,
                     task.Enabled != FlagFalse ? Qt::Checked : Qt::Unchecked);
        // Column 0 holds the item code that the commands later map back to the table row.
        row->setText(0, ItemText(kind, static_cast<std::int16_t>(i)));
        for (std::size_t column = 1; column < shownSlots.size(); ++column)
            row->setText(static_cast<int>(column), CellText(shownSlots[column], task, kind));
    }
    // A list the user sorted stays sorted after a rebuild.
    if (sort_[kind].on)
        list->sortItems(sort_[kind].column,
                        sort_[kind].descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    FitColumns(kind);
    // The rebuilt list shows the chosen row highlighted again: the commands act on what shows.
    if (kind == CurrentKind && SelectedIndex >= 1 && SelectedIndex <= RowCount(kind))
        list->setCurrentItem(list->topLevelItem(SelectedIndex - 1));
    quiet_ = wasQuiet;

    // Insert needs a row to insert at. Up needs two rows and a chosen row that is not first; Down
    // needs two rows and one that is not last. With 3 rows and row 3 chosen, Up is on and Down is
    // off.
    if (IsUsedKind(CurrentKind)) {
        const int r = RowCount(CurrentKind);
        InsertTskButton->setEnabled(r >= 1);
        updownbutton[0]->setEnabled(r >= 2 && SelectedIndex != 1);
        updownbutton[1]->setEnabled(r >= 2 && SelectedIndex != r);
    }
    // The Timer tab allows neither inserting nor moving, however many rows it has.
    if (TaskTabStrip->currentIndex() == KindTimer) {
        InsertTskButton->setEnabled(false);
        updownbutton[0]->setEnabled(false);
        updownbutton[1]->setEnabled(false);
    }

    // Other views of the tasks follow the change.
    if (MainWindowServices* main = MainServices()) {
        main->RefreshTaskTree();
        main->RefreshTextList(true);
    }
}

// Slot 0 is always shown. With slots 1, 2 and 6 flagged, the list shows slots {0, 1, 2, 6}.
std::vector<int> BaseFrm::ShownSlots(std::int16_t kind) {
    std::vector<int> shown;
    for (int slot = 0; slot < ColumnSlots; ++slot)
        if (slot == 0 || ColumnShown[kind][slot] == FlagTrue) shown.push_back(slot);
    return shown;
}

// Widens each column to at least an equal share of the list.
void BaseFrm::FitColumns(std::int16_t kind) {
    QTreeWidget* list = TaskListView[kind];
    const auto& shown = ColumnShown[kind];
    // n counts the flagged entries of ColumnShown for the kind, with a floor of 1 so the division
    // below is never by zero. A 600 px list with 3 flags gives 200 px columns.
    const int n =
        std::max<int>(1, static_cast<int>(std::count(shown.begin(), shown.end(), FlagTrue)));
    // Each column takes its share of the list, but never less than its header and its cells
    // need: the list then scrolls sideways.
    const QAbstractItemView& view = *list;
    for (int column = 0; column < list->columnCount(); ++column)
        list->setColumnWidth(column,
                             std::max({list->width() / n, list->header()->sectionSizeHint(column),
                                       view.sizeHintForColumn(column)}));
}

// Rewrites headers and language-dependent cells in place, without a rebuild, so the sort order and
// the selection stay.
void BaseFrm::SetHeaderCaptions(std::uint8_t language) {
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        QTreeWidgetItem* header = TaskListView[kind]->headerItem();
        const std::vector<int> shown = ShownSlots(kind);
        // Only as many headers are written as both the list and the shown slots have.
        for (int column = 0; column < header->columnCount(); ++column)
            if (column < static_cast<int>(shown.size()))
                header->setText(
                    column, SlotHeader(shown[static_cast<std::size_t>(column)], kind, language));
        // A Timer task's start is written in the regional date form, which goes with the language.
        WriteCells(kind);
        // The other language's headers and dates may be wider.
        FitColumns(kind);
    }
}

// Rewrites the settings cells of every row in place. Rows may be sorted, so each row's task is
// found from its item code; a row whose code no longer names a task keeps its old text.
void BaseFrm::WriteCells(std::int16_t kind) {
    QTreeWidget* list = TaskListView[kind];
    const std::vector<int> shown = ShownSlots(kind);
    // ColumnShown may have changed since the list was built, so only columns that exist and have a
    // slot are written.
    const int columns = std::min(list->columnCount(), static_cast<int>(shown.size()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const std::optional<int> row = TaskRowFromItemText(item->text(0), kind);
        if (!row) continue;
        const TaskRecord& task = Tasks[kind][*row];
        for (int column = 1; column < columns; ++column)
            item->setText(column, CellText(shown[static_cast<std::size_t>(column)], task, kind));
    }
}

// Chooses a row: row is a 1-based position in the list of kind index. It switches the tab first
// when another kind is shown, stores the choice in the globals the editor and the commands read,
// and sets the buttons for it.
void BaseFrm::TaskListView_ItemClick(std::int16_t index, int row) {
    if (!IsUsedKind(index)) return;
    if (TaskTabStrip->currentIndex() != index) ShowKind(index);
    SelectedIndex = static_cast<std::int16_t>(row);
    CurrentKind = index;
    SelectedItemCaption = RowText(index, row);
    MarkSelected(index, row);
    // Up is off on the first row, and Down is off on the last.
    updownbutton[0]->setEnabled(SelectedIndex != 1);
    updownbutton[1]->setEnabled(SelectedIndex != RowCount(CurrentKind));
    DelTskButton->setEnabled(TaskCount[index] > 0);
    EditTskButton->setEnabled(TaskCount[index] > 0);
    SetSelectionButtons(index);
}

// Runs after the other button updates, so on the Timer tab it has the last word.
void BaseFrm::SetSelectionButtons(std::int16_t) {
    if (TaskTabStrip->currentIndex() != KindTimer) return;
    InsertTskButton->setEnabled(false);
    updownbutton[0]->setEnabled(false);
    updownbutton[1]->setEnabled(false);
}

// Shows a kind without running the tab-change handler, so the list is not rebuilt and no row is
// chosen; the caller sets the selection.
void BaseFrm::ShowKind(std::int16_t kind) {
    if (!IsUsedKind(kind)) return;
    const bool wasQuiet = quiet_;
    quiet_ = true;
    TaskTabStrip->setCurrentIndex(kind);
    quiet_ = wasQuiet;
    for (int k = 0; k < UsedTaskKinds; ++k)
        ListFrame[k]->setVisible(k == kind);
    CurrentKind = kind;
}

// The user switched tabs: this rebuilds that kind's list and chooses its first row, or no row when
// the list is empty.
void BaseFrm::TaskTabStrip_Click() {
    const int t = TaskTabStrip->currentIndex();
    if (!IsUsedKind(static_cast<std::int16_t>(t))) return;
    for (int k = 0; k < UsedTaskKinds; ++k)
        ListFrame[k]->setVisible(k == t);
    CurrentKind = static_cast<std::int16_t>(t);
    RefreshTaskListView(CurrentKind);
    const bool rows = RowCount(CurrentKind) > 0;
    if (rows) {
        SelectedIndex = 1;
        TaskListView_ItemClick(CurrentKind, 1);
    } else {
        SelectedIndex = NoRow;
    }
    DelTskButton->setEnabled(rows);
    EditTskButton->setEnabled(rows);
    if (!rows) {
        updownbutton[0]->setEnabled(false);
        updownbutton[1]->setEnabled(false);
    }
}

// Every click flips the sort direction, even when it moves to another column, and turns sorting on
// for later rebuilds.
void BaseFrm::TaskListView_ColumnClick(std::int16_t index, int column) {
    if (!IsUsedKind(index)) return;
    SortState& s = sort_[index];
    s.column = column;
    s.descending = !s.descending;
    s.on = true;
    QTreeWidget* list = TaskListView[index];
    // The selection is a row position, and the commands act on the task at that position: it
    // moves with its task.
    QTreeWidgetItem* selected =
        index == CurrentKind ? list->topLevelItem(SelectedIndex - 1) : nullptr;
    list->sortItems(column, s.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Chooses the same task again at its new position.
    if (selected) TaskListView_ItemClick(index, list->indexOfTopLevelItem(selected) + 1);
}

// Gives 0 for a kind outside the used range.
int BaseFrm::RowCount(std::int16_t kind) const {
    return IsUsedKind(kind) ? TaskListView[kind]->topLevelItemCount() : 0;
}

// row is 1-based; a position outside the list gives an empty text.
QString BaseFrm::RowText(std::int16_t kind, int row) const {
    if (!IsUsedKind(kind)) return {};
    const QTreeWidgetItem* item = TaskListView[kind]->topLevelItem(row - 1);
    return item ? item->text(0) : QString();
}

// Highlights quietly, so currentItemChanged does not call back into TaskListView_ItemClick.
void BaseFrm::MarkSelected(std::int16_t kind, int row) {
    QTreeWidgetItem* item = TaskListView[kind]->topLevelItem(row - 1);
    if (!item) return;
    const bool wasQuiet = quiet_;
    quiet_ = true;
    TaskListView[kind]->setCurrentItem(item);
    quiet_ = wasQuiet;
}

// Only the shown kind's choice is dropped, and Insert is left as it was.
void BaseFrm::SelectionCleared(std::int16_t kind) {
    if (kind != CurrentKind) return;
    SelectedIndex = NoRow;
    // Nor is the row last chosen outlined as the current one any more.
    const bool wasQuiet = quiet_;
    quiet_ = true;
    TaskListView[kind]->selectionModel()->clearCurrentIndex();
    quiet_ = wasQuiet;
    for (QPushButton* command : {DelTskButton, EditTskButton, updownbutton[0], updownbutton[1]})
        command->setEnabled(false);
}

// Commands call this first to bring CurrentKind back to the tab that shows. If the two differ, the
// shown kind becomes current and its choice is dropped, so a command never acts on a row of a
// hidden list.
void BaseFrm::KeepKindInStep() {
    const std::int16_t shown = static_cast<std::int16_t>(TaskTabStrip->currentIndex());
    if (!IsUsedKind(shown) || shown == CurrentKind) return;
    ShowKind(shown);
    SelectedIndex = NoRow;
}

void BaseFrm::RefuseNoSelection() {
    MessageLogAddLine(QStringLiteral("请选择一个任务项！"), QStringLiteral("Choice one task item!"),
                      Blue);
    Box("请选择一个任务项！", "Pleas choice one task item!", platform::ui::Icon::Exclamation,
        "修改", "Modify");
}

// Gives the chosen task's row in Tasks, found from its item code rather than its position, which
// sorting changes. It refuses, with a log line and a box, when no row is chosen or the row's code
// names no task.
bool BaseFrm::SelectedTaskRow(int& row) {
    const bool named = SelectedIndex >= 1 && SelectedIndex <= RowCount(CurrentKind);
    const std::optional<int> task =
        named ? TaskRowFromItemText(RowText(CurrentKind, SelectedIndex), CurrentKind)
              : std::nullopt;
    if (!task) {
        RefuseNoSelection();
        return false;
    }
    row = *task;
    return true;
}

// TaskEditMode tells the editor why it was opened: 0 here for add, 1 for edit and 2 for insert.
void BaseFrm::AddTskButton_Click() {
    KeepKindInStep();
    TaskEditMode = 0;
    EditTskFrm& editor = EditTskFrm::Instance();
    editor.PrepareAdd();
    editor.ShowModal();
}

// Refused when the list is empty. On the Timer tab no row is needed: the editor is prepared for
// inserting, but the user sees a box instead of the editor.
void BaseFrm::InsertTskButton_Click() {
    KeepKindInStep();
    if (TaskCount[CurrentKind] == 0) {
        Box("无法插入任务，请先添加一个任务！", "Cann't Insert Task,please add a task first!",
            platform::ui::Icon::Exclamation, "插入", "Insert");
        return;
    }
    int row = 0;
    if (CurrentKind != KindTimer && !SelectedTaskRow(row)) return;
    TaskEditMode = 2;
    EditTskFrm& editor = EditTskFrm::Instance();
    editor.PrepareInsert();
    if (CurrentKind == KindTimer) {
        Box("定时模式不能插入任务！", "Timmer mode can't insert task!  ", platform::ui::Icon::None,
            "提示", "Info");
        return;
    }
    editor.ShowModal();
}

// Edits the chosen task; the editor is given the task's item code and its record.
void BaseFrm::TaskListView_DblClick(std::int16_t) {
    KeepKindInStep();
    if (TaskCount[CurrentKind] == 0) return;
    int row = 0;
    if (!SelectedTaskRow(row)) return;
    TaskEditMode = 1;
    EditTskFrm& editor = EditTskFrm::Instance();
    editor.PrepareEdit(RowText(CurrentKind, SelectedIndex), Tasks[CurrentKind][row]);
    editor.ShowModal();
}

// Behaves like a double click on the current kind's list.
void BaseFrm::EditTskButton_Click() {
    TaskListView_DblClick(CurrentKind);
}

// Deletes the chosen task and chooses the row that takes its place.
void BaseFrm::DelTskButton_Click() {
    KeepKindInStep();
    int p = 0;
    if (!SelectedTaskRow(p)) {
        if (SelectedIndex == 0) SelectedIndex = NoRow;
        return;
    }
    DeleteTask(CurrentKind, p);
    ProjectModified = FlagTrue;
    RefreshTaskListView(CurrentKind);
    const int rows = RowCount(CurrentKind);
    // Deleting the last of 3 rows leaves 2, so the choice steps from 3 to 2. Deleting the only row
    // leaves 0, and no row is clicked.
    if (SelectedIndex > rows) --SelectedIndex;
    if (SelectedIndex != 0) TaskListView_ItemClick(CurrentKind, SelectedIndex);
    MessageLogAddLine(QStringLiteral("删除任务项成功！"),
                      QStringLiteral("Delete task item successfully!"), Blue);
    if (rows == 0) {
        DelTskButton->setEnabled(false);
        EditTskButton->setEnabled(false);
    }
    // 0 is not a row position, so it becomes NoRow.
    if (SelectedIndex == 0) SelectedIndex = NoRow;
}

// index 0 moves the chosen task up and 1 moves it down. The choice follows the task when the move
// is done, and stays put when MoveTask refuses.
void BaseFrm::updownbutton_Click(int index) {
    KeepKindInStep();
    if (CurrentKind == KindTimer) {
        Box("定时模式不能移动任务！", "Timmer mode can't move task!  ", platform::ui::Icon::None,
            "提示", "Info");
        return;
    }
    int p = 0;
    if (!SelectedTaskRow(p)) return;
    const bool up = index == 0;
    if (MoveTask(CurrentKind, p, up) == TableResult::Done) {
        ProjectModified = FlagTrue;
        SelectedIndex = static_cast<std::int16_t>(SelectedIndex + (up ? -1 : 1));
    }
    // The rebuild and the click show the moved task highlighted, and set Up and Down for its new
    // position.
    RefreshTaskListView(CurrentKind);
    TaskListView_ItemClick(CurrentKind, SelectedIndex);
    // After an upward move from table row 1, Down is turned on and takes the focus.
    if (up && p == 1) {
        updownbutton[1]->setEnabled(true);
        updownbutton[1]->setFocus();
    }
}

void BaseFrm::ConfigureButton_Click() {
    ShowConfigureFrm(this);
}

// A right-button release anywhere on a list opens the task menu for the current kind at the
// pointer.
void BaseFrm::TaskListView_MouseUp(std::int16_t, Qt::MouseButton button) {
    if (button != Qt::RightButton || !IsUsedKind(CurrentKind)) return;
    PopuMenuFrm::Instance().PopupTaskList(CurrentKind, QCursor::pos());
}

// Every resize lays the controls out again.
void BaseFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Inside an MDI frame, the window also counts as active whenever its frame becomes active.
// activationWatched_ stops later shows from connecting a second time.
void BaseFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame && !activationWatched_) {
        activationWatched_ = true;
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates, Qt::WindowStates now) {
                    if (now & Qt::WindowActive) Form_Activate();
                });
    }
    Form_Activate();
}

// The close always goes ahead.
void BaseFrm::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// Watches the lists' viewports. A double click edits the chosen task and is consumed, so the list
// does not act on it as well; a release is checked for the right button and then passed on.
bool BaseFrm::eventFilter(QObject* watched, QEvent* event) {
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        if (watched != TaskListView[kind]->viewport()) continue;
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt reports the first click of the pair first, so the row under the pointer is the
            // selection by now.
            QWidget::eventFilter(watched, event);
            TaskListView_DblClick(kind);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            TaskListView_MouseUp(kind, static_cast<QMouseEvent*>(event)->button());
    }
    return QWidget::eventFilter(watched, event);
}
