// The window toolbar of the main window: Task, Text and Graph. Graph is the one place where
// trend-graph windows are made.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>

namespace {

// Rates of 1,000 readings a second and faster are read out at the end: no graph while they run.
constexpr std::int16_t kFirstReadOutRate = 9;
constexpr QSize kGraphWindowSize(820, 560);

void Warn(const QString& chinese, const QString& english, const QString& title) {
    platform::ui::MsgBox(LanguageText(chinese, english), platform::ui::Buttons::OK,
                         platform::ui::Icon::Exclamation, title);
}

int OpenGraphCount() {
    int count = 0;
    for (const QPointer<GraphFrm>& graph : GraphWindows)
        if (graph) ++count;
    return count;
}

struct ToolbarCaption {
    const char* key;
    const char* chinese;
    const char* chineseTip;
    const char* englishTip;
};
const ToolbarCaption kToolbarCaptions[] = {
    {"Task", "任务", "任务编辑", "Task Edit"},
    {"Text", "文本", "任务列表", "Task List"},
    {"Graph", "图形", "任务图形", "Task Graph"},
};

}  // namespace

void frmMain::SetFormToolbarCaptions() {
    for (QAction* button : FormToolbar->actions()) {
        for (const ToolbarCaption& c : kToolbarCaptions) {
            if (button->objectName() != QLatin1String(c.key)) continue;
            button->setText(LanguageText(QString::fromUtf8(c.chinese), QString::fromLatin1(c.key)));
            button->setToolTip(
                LanguageText(QString::fromUtf8(c.chineseTip), QString::fromLatin1(c.englishTip)));
        }
    }
}

void frmMain::FormToolbar_ButtonClick(const QString& key) {
    if (!ProjectOpen) {
        Warn(QStringLiteral("没有工程！"), QStringLiteral("There is no project!"), Warnning());
        return;
    }
    if (key == QLatin1String("Task")) {
        if (AcquisitionRunning) {
            Warn(QStringLiteral("编辑任务前请先停止运行！"),
                 QStringLiteral("Edit Task must stop process first!"), Warnning());
        } else if (ProjectType != ProjectModeDatalog) {
            ShowChild(baseFrm());
        } else {
            ShowDataLogFrm(this);
        }
    } else if (key == QLatin1String("Text")) {
        ShowChild(textFrm());
    } else if (key == QLatin1String("Graph")) {
        GraphButton();
    }
}

void frmMain::GraphButton() {
    GraphCount = OpenGraphCount();
    if (GraphCount >= MaxGraphWindows) {
        Warn(QStringLiteral("图形窗口已达最大数目！"), QStringLiteral("Max Numuber of Graph!"),
             LanguageText(QStringLiteral("图形"), QStringLiteral("Graph")));
        return;
    }

    if (ProjectType == ProjectModeDatalog) {
        if (DataLogConfigEdit.RateIndex >= kFirstReadOutRate && USBReadTime->isActive()) return;
        for (QPointer<GraphFrm>& graph : GraphWindows) {
            if (!graph) continue;
            if (GraphSettings[graph->GraphIndex].MeasFunc == DataLogConfig.MeasFunc) {
                ShowChild(graph);
                return;
            }
            // The function changed: the window gives way to one for the new function.
            UnloadChild(graph);
            graph = nullptr;
        }
        OpenGraphWindow();
        return;
    }

    if (SelectedItemCaption.isEmpty()) {
        Warn(QStringLiteral("没有选择项目！"), QStringLiteral("No item choiced!"), Warnning());
        return;
    }
    // Every graph whose Refresh is ticked follows the run, so bringing one forward leaves the
    // others' refresh as their boxes show it.
    for (const QPointer<GraphFrm>& graph : GraphWindows) {
        if (graph && graph->windowTitle() == SelectedItemCaption) {
            ShowChild(graph);
            return;
        }
    }
    OpenGraphWindow();
}

// A new window in the first free slot, whose settings element is its own while it lives.
void frmMain::OpenGraphWindow() {
    int slot = 0;
    while (slot < MaxGraphWindows && GraphWindows[slot])
        ++slot;
    if (slot == MaxGraphWindows) return;
    if (ProjectType == ProjectModeDatalog) {
        GraphSettings[slot].ItemName = QString::number(DataLogConfig.ItemNo);
        GraphSettings[slot].MeasFunc = DataLogConfig.MeasFunc;
    }
    auto* graph = new GraphFrm(slot);
    GraphWindows[slot] = graph;
    QMdiSubWindow* frame = mdiArea()->addSubWindow(graph);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(imlToolbarIcons.value(QStringLiteral("Graph")));
    // The designed size where the area has room for it, and wholly inside the area; it is
    // the size the window comes back to should it open maximised.
    frame->resize(kGraphWindowSize);
    FitIntoArea(frame);
    frame->show();
    if (!frame->isMaximized()) FitIntoArea(frame);
    mdiArea()->setActiveSubWindow(frame);
    GraphCount = OpenGraphCount();
}
