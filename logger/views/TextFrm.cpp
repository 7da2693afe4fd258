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
#include <cmath>

namespace {

// The headers, English and Chinese.
constexpr const char* DatalogHeaders[][2] = {
    {"ScanItem", "扫描项目"}, {"Channel", "通道"}, {"Measure", "测量"}, {"Range", "量程"},
    {"LogRate", "速率"},      {"Time", "时间"},    {"Value", "值"}};
constexpr const char* ScanHeaders[][2] = {
    {"ScanItem", "扫描项目"}, {"Measure", "测量"}, {"Trigger", "触发方式"}, {"Status", "状态"},
    {"Time", "时间"},         {"Value", "值"},     {"Total", "总数"},       {"Limit ", "限值"}};
constexpr char DatalogRowText[] = "Item 101";

// The layout keeps the list inside the window by these margins, and leaves it where it is in a
// window too small for them.
constexpr double LeftTopTwips = 100;
constexpr double WidthAllowanceTwips = 500;
constexpr double HeightAllowanceTwips = 800;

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

double TwipsPerPixel(const QWidget& widget) {
    const int dpi = widget.logicalDpiX();
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

int ToPixels(const QWidget& widget, double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel(widget)));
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
    connect(TextListView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { TextListView_ItemClick(item); });
    Form_Load();
}

void TextFrm::Form_Load() {
    Form_Resize();
    RefreshTextListView();
}

void TextFrm::Form_Resize() {
    const double perPixel = TwipsPerPixel(*this);
    const double w = width() * perPixel;
    const double h = height() * perPixel;
    if (w <= WidthAllowanceTwips || h <= HeightAllowanceTwips) return;
    TextListView->setGeometry(ToPixels(*this, LeftTopTwips), ToPixels(*this, LeftTopTwips),
                              ToPixels(*this, w - WidthAllowanceTwips),
                              ToPixels(*this, h - HeightAllowanceTwips));
    applyColumnWidths();
}

void TextFrm::applyColumnWidths() {
    const int columns = TextListView->columnCount();
    int shown = 0;
    for (int column = 0; column < columns; ++column)
        shown += TextListView->isColumnHidden(column) ? 0 : 1;
    if (shown == 0) return;
    // The datalog list shares its width among its seven columns whatever is shown.
    const int share =
        TextListView->contentsRect().width() / (ProjectType == ProjectModeDatalog ? 7 : shown);

    // The reading cells are written during a run, so they are measured by the longest texts they
    // take rather than by what they hold now.
    const QFontMetrics metrics(TextListView->font());
    const int margin = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    std::int16_t longYear = 2088;
    const double longTime = PartsToDate(longYear, 12, 28, 23, 58, 58);
    const int timeWidth = metrics.horizontalAdvance(DateTimeText(longTime)) + margin;
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("-8888.8888888ohm")) + margin;
    const bool datalog = ProjectType == ProjectModeDatalog;
    const int timeColumn = datalog ? DatalogTimeColumn : ScanTimeColumn;
    const int valueColumn = datalog ? DatalogValueColumn : ScanValueColumn;

    for (int column = 0; column < columns; ++column) {
        int needed = TextListView->header()->sectionSizeHint(column);
        for (int row = 0; row < TextListView->topLevelItemCount(); ++row)
            needed = std::max(
                needed,
                metrics.horizontalAdvance(TextListView->topLevelItem(row)->text(column)) + margin);
        if (column == timeColumn) needed = std::max(needed, timeWidth);
        if (column == valueColumn) needed = std::max(needed, valueWidth);
        TextListView->setColumnWidth(column, std::max(share, needed));
    }
}

void TextFrm::RefreshTextListView() {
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
    // Only the headers: the rows keep what a run wrote in them.
    TextListView->setColumnCount(static_cast<int>(headers.size()));
    TextListView->setHeaderLabels(headers);
}

void TextFrm::rebuildDatalog() {
    SetTextListCaptions();
    for (int column = 0; column < TextListView->columnCount(); ++column)
        TextListView->setColumnHidden(column, false);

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
        const int tasks = std::clamp<int>(TaskCount[kind], 0, MaxTaskCount);
        for (int i = 0; i < tasks; ++i) {
            const TaskRecord& task = Tasks[kind][i];
            auto* row = new QTreeWidgetItem(TextListView);
            row->setText(0, QStringLiteral("Item") +
                                QString::number(ScanItemBase + 100 * kind + task.ItemNo));
            if (TextColumnShown[1] == FlagTrue) row->setText(1, MeasFunctionName(task.MeasFunc));
            if (TextColumnShown[2] == FlagTrue) row->setText(2, TaskKindName(kind));
            if (TextColumnShown[3] == FlagTrue) row->setText(3, TaskStateName(task.State));
        }
    }
    applyColumnWidths();
}

int TextFrm::RowCount() const {
    return TextListView->topLevelItemCount();
}

QString TextFrm::Cell(int row, int column) const {
    const QTreeWidgetItem* item = TextListView->topLevelItem(row - 1);
    return item ? item->text(column) : QString();
}

void TextFrm::SetCell(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = TextListView->topLevelItem(row - 1)) item->setText(column, text);
}

bool TextFrm::Form_Unload() {
    if (!AcquisitionRunning) return true;
    platform::ui::MsgBox(LanguageText(QStringLiteral("任务运行时不能关闭此窗口！"),
                                      QStringLiteral("You can't close this form when the tasks "
                                                     "are running!")),
                         platform::ui::Buttons::OK, platform::ui::Icon::Exclamation, Warnning());
    return false;
}

void TextFrm::TextListView_DblClick() {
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
