#include "logger/views/TextFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/MainModule.h"
#include "logger/ui/DataLogFrm.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<const char*, 7> DatalogHeaders = {"ScanItem", "Channel", "Measure", "Range",
                                                       "LogRate",  "Time",    "Value"};
constexpr std::array<const char*, 8> ScanHeaders = {"ScanItem", "Measure", "Trigger", "Status",
                                                    "Time",     "Value",   "Total",   "Limit "};
constexpr char DatalogRowText[] = "Item 101";

// The layout keeps the list inside the window by these margins, and leaves it where it is in a
// window too small for them.
constexpr double LeftTopTwips = 100;
constexpr double WidthAllowanceTwips = 500;
constexpr double HeightAllowanceTwips = 800;

QString ValueHeader(std::int16_t function) {
    switch (function) {
        case FuncDCI:
            return QStringLiteral("Value(A)");
        case Func2WR:
        case Func4WR:
            return QStringLiteral("Value(Ohm)");
        case FuncDCV:
            return QStringLiteral("Value(V)");
        default:
            return QStringLiteral("Value");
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
    setWindowTitle(QStringLiteral("Task List"));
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

void TextFrm::rebuildDatalog() {
    QStringList headers;
    for (const char* header : DatalogHeaders)
        headers << QString::fromLatin1(header);
    headers.back() = ValueHeader(DataLogConfig.MeasFunc);
    TextListView->setColumnCount(static_cast<int>(headers.size()));
    TextListView->setHeaderLabels(headers);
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
    QStringList headers;
    for (const char* header : ScanHeaders)
        headers << QString::fromLatin1(header);
    TextListView->setColumnCount(static_cast<int>(headers.size()));
    TextListView->setHeaderLabels(headers);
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
                         platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                         LanguageText(QStringLiteral("警告"), QStringLiteral("Warnning")));
    return false;
}

void TextFrm::TextListView_DblClick() {
    if (ProjectType != ProjectModeDatalog) return;
    if (AcquisitionRunning) {
        platform::ui::MsgBox(LanguageText(QStringLiteral("编辑任务前必须先停止运行！"),
                                          QStringLiteral("Edit Task must stop process first!")),
                             platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                             LanguageText(QStringLiteral("警告"), QStringLiteral("Warnning")));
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
