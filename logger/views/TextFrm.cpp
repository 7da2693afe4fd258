/*
 * A task list window in which one tree list fills the window. In datalog mode it shows a single
 * row built from DataLogConfig, and in other modes one row for each task of each used kind, with
 * columns hidden as TextColumnShown says. The run fills cells later through SetCell, SetTimeCell
 * and SetStatusCell, counting rows from 1. A time, trigger or status cell keeps its raw value
 * beside its text, so that SetTextListCaptions, through rewriteRows, writes it again in a new
 * language. Column widths follow the texts through applyColumnWidths, called after rebuilds,
 * resizes and any text too wide for its column. Closing is refused while acquisition runs, and a
 * double click in datalog mode opens the datalog settings.
 */
#include "logger/views/TextFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/ui/DataLogFrm.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

// The headers, English and Chinese.
constexpr const char* DatalogHeaders[][2] = {
    {"ScanItem", "扫描项目"}, {"Channel", "通道"}, {"Measure", "测量"}, {"Range", "量程"},
    {"LogRate", "速率"},      {"Time", "时间"},    {"Value", "值"}};
constexpr const char* ScanHeaders[][2] = {
    {"ScanItem", "扫描项目"}, {"Measure", "测量"}, {"Trigger", "触发方式"}, {"Status", "状态"},
    {"Time", "时间"},         {"Value", "值"},     {"Total", "总数"},       {"Limit ", "限值"}};
constexpr char DatalogRowText[] = "Item 101";
// What a cell keeps of a kind, a state or a time besides its text, to write it again in another
// language.
constexpr int ShownValueRole = Qt::UserRole;

// English sits at index 0 and Chinese at 1, the reverse of LanguageText's order, which takes
// Chinese first.
QString Header(const char* const (&names)[2]) {
    return LanguageText(QString::fromUtf8(names[1]), QString::fromLatin1(names[0]));
}

// The datalog list's value header names the unit of its function.
QString ValueHeader(std::int16_t function) {
    const QString value = Header(DatalogHeaders[6]);
    switch (function) {
        case FuncDCI:
            return value + QStringLiteral("(A)");
        case Func2WR:
        case Func4WR:
            return value + QStringLiteral("(Ohm)");
        case FuncDCV:
            return value + QStringLiteral("(V)");
        default:
            return value;
    }
}

}  // namespace

TextFrm::TextFrm(QWidget* parent) : QWidget(parent), TextListView(new QTreeWidget(this)) {
    SetTextListCaptions();
    TextListView->setRootIsDecorated(false);
    TextListView->setUniformRowHeights(true);
    TextListView->setItemsExpandable(false);
    TextListView->setAllColumnsShowFocus(true);
    // The acquisition finds scan rows by their text, so nothing is edited in place.
    TextListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TextListView->setAutoFillBackground(true);
    QPalette palette = TextListView->palette();
    palette.setColor(QPalette::Base, QColor(192, 192, 192));
    TextListView->setPalette(palette);
    // A double click anywhere in the list counts, on a row or on the empty area below the rows.
    TextListView->viewport()->installEventFilter(this);
    // A clicked row's first cell becomes SelectedItemCaption.
    connect(TextListView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { TextListView_ItemClick(item); });
    Form_Load();
}

void TextFrm::Form_Load() {
    Form_Resize();
    RefreshTextListView();
}

void TextFrm::Form_Resize() {
    // The list fills its window, with no margin of grey around it.
    TextListView->setGeometry(rect());
    applyColumnWidths();
}

// A header hint of 60 and cells needing 45 and 80 give 80.
int TextFrm::columnNeeds(int column) const {
    int needs = TextListView->header()->sectionSizeHint(column);
    for (int row = 0; row < TextListView->topLevelItemCount(); ++row)
        needs = std::max(needs, textNeeds(TextListView->topLevelItem(row)->text(column)));
    return needs;
}

int TextFrm::textNeeds(const QString& text) const {
    // The cell's margins and a gap to the next column.
    const QFontMetrics metrics(TextListView->font());
    // The width of an 'M' stands for the cell's margins and the gap.
    return metrics.horizontalAdvance(text) + metrics.horizontalAdvance(QLatin1Char('M'));
}

// Needs are measured for hidden columns too, but only shown ones count toward the total and share
// the spare room.
void TextFrm::applyColumnWidths() {
    std::vector<int> needs;
    int total = 0;
    int shown = 0;
    for (int column = 0; column < TextListView->columnCount(); ++column) {
        needs.push_back(columnNeeds(column));
        if (TextListView->isColumnHidden(column)) continue;
        total += needs.back();
        ++shown;
    }
    if (shown == 0) return;
    const int room = TextListView->viewport()->width();
    // With room 700 and three shown columns needing 400 in all, each gets 100 more. The remainder
    // of the division goes unused, and when the needs exceed the room no column grows and the list
    // scrolls.
    const int extra = total < room ? (room - total) / shown : 0;
    for (int column = 0; column < TextListView->columnCount(); ++column)
        TextListView->setColumnWidth(column, needs[static_cast<std::size_t>(column)] + extra);
}

void TextFrm::RefreshTextListView() {
    // Rows are dropped first so that a change of mode never leaves rows of the other layout.
    TextListView->clear();
    if (ProjectType == ProjectModeDatalog)
        rebuildDatalog();
    else
        rebuildScan();
}

void TextFrm::SetTextListCaptions() {
    setWindowTitle(LanguageText(QStringLiteral("任务列表"), QStringLiteral("Task List")));
    QStringList headers;
    if (ProjectType == ProjectModeDatalog) {
        for (const auto& header : DatalogHeaders)
            headers << Header(header);
        headers.back() = ValueHeader(DataLogConfig.MeasFunc);
    } else {
        for (const auto& header : ScanHeaders)
            headers << Header(header);
    }
    // The rows keep what a run wrote in them, in the chosen language.
    TextListView->setColumnCount(static_cast<int>(headers.size()));
    TextListView->setHeaderLabels(headers);
    rewriteRows();
    applyColumnWidths();
}

void TextFrm::rewriteRows() {
    const bool datalog = ProjectType == ProjectModeDatalog;
    const int timeColumn = datalog ? DatalogTimeColumn : ScanTimeColumn;
    for (int row = 0; row < TextListView->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = TextListView->topLevelItem(row);
        for (int column = 0; column < item->columnCount(); ++column) {
            const QVariant shown = item->data(column, ShownValueRole);
            // Only cells holding a raw value are rewritten; SetCell clears it, so a plain reading
            // stays as written. Trigger and status are rewritten only outside datalog mode.
            if (!shown.isValid()) continue;
            if (column == timeColumn)
                item->setText(column, DateTimeText(shown.toDouble()));
            else if (!datalog && column == ScanTriggerColumn)
                item->setText(column, TaskKindText(static_cast<std::int16_t>(shown.toInt())));
            else if (!datalog && column == ScanStatusColumn)
                item->setText(column, TaskStateText(static_cast<std::uint8_t>(shown.toInt())));
        }
    }
}

void TextFrm::rebuildDatalog() {
    SetTextListCaptions();
    for (int column = 0; column < TextListView->columnCount(); ++column)
        TextListView->setColumnHidden(column, false);

    // Only the first five cells are filled; the rest wait for the run.
    auto* row = new QTreeWidgetItem(TextListView);
    row->setText(0, QString::fromLatin1(DatalogRowText));
    row->setText(1, ChannelKey(DataLogConfig.Channel));
    row->setText(2, MeasFunctionName(DataLogConfig.MeasFunc));
    row->setText(3, RangeName(DataLogConfig.MeasFunc, DataLogConfig.Range));
    row->setText(4, SampleRateName(DataLogConfig.RateIndex));
    applyColumnWidths();
}

void TextFrm::rebuildScan() {
    SetTextListCaptions();
    // A column that is not shown keeps its number, so the cells keep theirs.
    for (int column = 0; column < TextListView->columnCount(); ++column)
        TextListView->setColumnHidden(column, TextColumnShown[column] != FlagTrue);

    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        // A count below 0 gives no rows, and one above MaxTaskCount is cut to it.
        const int tasks = std::clamp<int>(TaskCount[kind], 0, MaxTaskCount);
        for (int i = 0; i < tasks; ++i) {
            const TaskRecord& task = Tasks[kind][i];
            auto* row = new QTreeWidgetItem(TextListView);
            // Kind 1 with ItemNo 3 gives "Item" followed by ScanItemBase + 103.
            row->setText(0, QStringLiteral("Item") +
                                QString::number(ScanItemBase + 100 * kind + task.ItemNo));
            // A hidden column's cell stays empty and keeps no raw value.
            if (TextColumnShown[1] == FlagTrue) row->setText(1, MeasFunctionName(task.MeasFunc));
            if (TextColumnShown[2] == FlagTrue) {
                row->setText(ScanTriggerColumn, TaskKindText(kind));
                row->setData(ScanTriggerColumn, ShownValueRole, kind);
            }
            if (TextColumnShown[3] == FlagTrue) {
                row->setText(ScanStatusColumn, TaskStateText(task.State));
                row->setData(ScanStatusColumn, ShownValueRole, task.State);
            }
        }
    }
    applyColumnWidths();
}

int TextFrm::RowCount() const {
    return TextListView->topLevelItemCount();
}

QString TextFrm::Cell(int row, int column) const {
    // Rows count from 1; a row out of range yields an empty string.
    const QTreeWidgetItem* item = TextListView->topLevelItem(row - 1);
    return item ? item->text(column) : QString();
}

void TextFrm::SetCell(int row, int column, const QString& text) {
    QTreeWidgetItem* item = TextListView->topLevelItem(row - 1);
    if (!item) return;
    item->setText(column, text);
    // Clearing the raw value keeps rewriteRows from writing over this text later.
    item->setData(column, ShownValueRole, QVariant());
    // A reading longer than its column widens it rather than be cut.
    if (textNeeds(text) > TextListView->columnWidth(column)) applyColumnWidths();
}

void TextFrm::SetTimeCell(int row, int column, double date) {
    SetCell(row, column, DateTimeText(date));
    if (QTreeWidgetItem* item = TextListView->topLevelItem(row - 1))
        item->setData(column, ShownValueRole, date);
}

void TextFrm::SetStatusCell(int row, std::optional<std::uint8_t> state) {
    // No state shows "---" with no raw value, so a change of language leaves it as it is.
    SetCell(row, ScanStatusColumn, state ? TaskStateText(*state) : QStringLiteral("---"));
    QTreeWidgetItem* item = TextListView->topLevelItem(row - 1);
    if (item && state) item->setData(ScanStatusColumn, ShownValueRole, *state);
}

bool TextFrm::Form_Unload() {
    // True lets the close go on; while acquisition runs the user is warned and false keeps the
    // window.
    if (!AcquisitionRunning) return true;
    platform::ui::MsgBox(LanguageText(QStringLiteral("任务运行时不能关闭此窗口！"),
                                      QStringLiteral("You can't close this form when the tasks "
                                                     "are running!")),
                         platform::ui::Buttons::OK, platform::ui::Icon::Exclamation, Warnning());
    return false;
}

void TextFrm::TextListView_DblClick() {
    // Outside datalog mode a double click does nothing; the datalog settings cannot be edited
    // during a run.
    if (ProjectType != ProjectModeDatalog) return;
    if (AcquisitionRunning) {
        platform::ui::MsgBox(LanguageText(QStringLiteral("编辑任务前必须先停止运行！"),
                                          QStringLiteral("Edit Task must stop process first!")),
                             platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                             Warnning());
        return;
    }
    ShowDataLogFrm(this);
}

bool TextFrm::eventFilter(QObject* watched, QEvent* event) {
    // The columns share what the list shows, less a scroll bar when one comes or goes.
    if (watched == TextListView->viewport() && event->type() == QEvent::Resize) applyColumnWidths();
    // Double clicks on the viewport are handled and consumed; every other event goes to the base
    // filter.
    if (watched != TextListView->viewport() || event->type() != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    TextListView_DblClick();
    return true;
}

void TextFrm::TextListView_ItemClick(QTreeWidgetItem* item) {
    if (item) SelectedItemCaption = item->text(0);
}

void TextFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void TextFrm::closeEvent(QCloseEvent* event) {
    if (!Form_Unload()) {
        // A refused close is ignored, so the window and its frame stay.
        event->ignore();
        return;
    }
    event->accept();
    // The window goes with its list: a frame left behind would stand empty. A frame that is
    // closing itself is deleted on closing anyway.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->hide();
        frame->deleteLater();
    }
}
