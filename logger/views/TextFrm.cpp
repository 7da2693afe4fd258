#include "logger/views/TextFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/MainModule.h"
#include "logger/ui/DataLogFrm.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QHeaderView>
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
    connect(TextListView, &QTreeWidget::itemDoubleClicked, this,
            [this] { TextListView_DblClick(); });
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
    const int width = static_cast<int>(static_cast<float>(TextListView->width()) / 7.0f);
    for (int column = 0; column < TextListView->columnCount(); ++column) {
        TextListView->setColumnHidden(column, false);
        TextListView->setColumnWidth(column, width);
    }

    auto* row = new QTreeWidgetItem(TextListView);
    row->setText(0, QString::fromLatin1(DatalogRowText));
    row->setText(1, ChannelKey(DataLogConfig.Channel));
    row->setText(2, MeasFunctionName(DataLogConfig.MeasFunc));
    row->setText(3, RangeName(DataLogConfig.MeasFunc, DataLogConfig.Range));
    row->setText(4, SampleRateName(DataLogConfig.RateIndex));
}

void TextFrm::rebuildScan() {
    QStringList headers;
    for (const char* header : ScanHeaders)
        headers << QString::fromLatin1(header);
    TextListView->setColumnCount(static_cast<int>(headers.size()));
    TextListView->setHeaderLabels(headers);

    const auto shown =
        static_cast<int>(std::count(TextColumnShown.begin(), TextColumnShown.end(), FlagTrue));
    const int width = shown > 0 ? TextListView->width() / shown : 0;
    // A column that is not shown keeps its number, so the cells keep theirs.
    for (int column = 0; column < TextListView->columnCount(); ++column) {
        TextListView->setColumnHidden(column, TextColumnShown[column] != FlagTrue);
        TextListView->setColumnWidth(column, width);
    }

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

void TextFrm::TextListView_ItemClick(QTreeWidgetItem* item) {
    if (item) SelectedItemCaption = item->text(0);
}

void TextFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void TextFrm::closeEvent(QCloseEvent* event) {
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}
