/*
 * Builds and runs the popup menus of the task lists, the message pane and the project tree, all
 * owned by one hidden widget that is made on first use and found again through a guarded pointer.
 * Construction gives each task kind a View submenu of seven checkable column items named from a
 * fixed table, and wires each item to ColumnItem_Click with its kind and column. It also wires
 * clear, copy and Refresh to the message pane and the main window. PopupTaskList copies
 * ColumnShown into the check marks before showing a menu; ColumnItem_Click copies a mark back and
 * redraws the task list.
 */
#include "logger/tasks/PopuMenuFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/MainWindowServices.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/views/MsgFrm.h"

#include <QMenu>
#include <QPointer>

namespace {

// A QPointer turns null once the widget is deleted, by Unload or with its parent, so Instance then
// builds a fresh one and Loaded reports null.
QPointer<PopuMenuFrm>& LoadedInstance() {
    static QPointer<PopuMenuFrm> instance;
    return instance;
}

// name becomes the action's object name; caption and chinese are its English and Chinese texts.
struct ColumnItemName {
    const char* name;
    const char* caption;
    const char* chinese;
};

// The items of each kind's View submenu, columns 1 to 7 in order.
constexpr ColumnItemName ColumnItemNames[4][7] = {
    {{"AutoChannel", "Channel", "通道"},
     {"AutoMeasure", "Measure", "测量"},
     {"AutoRange", "Range", "量程"},
     {"AutoResolution", "Resolution", "分辨率"},
     {"AutoLastInterval", "LastInterval", "项目间隔"},
     {"AutoLoopCount", "SampleCount", "采样次数"},
     {"AutoLoopInterval", "SampleInterval", "采样间隔"}},
    {{"ManualChannel", "Channel", "通道"},
     {"ManualMeasure", "Measure", "测量"},
     {"ManualRange", "Range", "量程"},
     {"ManualResolution", "Resolution", "分辨率"},
     {"ManualGroupNo", "Group No.", "组号"},
     {"ManualLoopCount", "SampleCount", "采样次数"},
     {"ManualLoopInterval", "SampleInterval", "采样间隔"}},
    {{"ExtChannel", "Channel", "通道"},
     {"ExtMeasure", "Measure", "测量"},
     {"ExtRange", "Range", "量程"},
     {"ExtResolution", "Resolution", "分辨率"},
     {"ExtGroupNo", "Group No.", "组号"},
     {"ExtLoopCount", "SampleCount", "采样次数"},
     {"ExtLoopInterval", "SampleInterval", "采样间隔"}},
    {{"TimerChannel", "Channel", "通道"},
     {"TimerMeasure", "Measure", "测量"},
     {"TimerRange", "Range", "量程"},
     {"TimerResolution", "Resolution", "分辨率"},
     {"TimerStartTime", "StartTime", "开始时间"},
     {"TimerSampleCount", "SampleCount", "采样次数"},
     {"TimerSampleInterval", "SampleInterval", "采样间隔"}},
};

constexpr const char* ViewItemNames[4] = {"AutoView", "ManualView", "ExtView", "TimerView"};

// The Chinese text is read as UTF-8 and the English as Latin-1 before LanguageText picks one.
QString Caption(const char* chinese, const char* english) {
    return LanguageText(QString::fromUtf8(chinese), QString::fromLatin1(english));
}

}  // namespace

PopuMenuFrm& PopuMenuFrm::Instance() {
    QPointer<PopuMenuFrm>& instance = LoadedInstance();
    if (!instance) instance = new PopuMenuFrm;
    return *instance;
}

PopuMenuFrm* PopuMenuFrm::Loaded() {
    return LoadedInstance();
}

void PopuMenuFrm::SetPopupCaptions() {
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        // The first action of each kind's menu is its View submenu, the only entry the constructor
        // adds to it.
        kindMenu(kind)->actions().front()->setText(Caption("视图", "View"));
        for (int column = 1; column <= 7; ++column) {
            const ColumnItemName& item = ColumnItemNames[kind][column - 1];
            ColumnItems[kind][column - 1]->setText(Caption(item.chinese, item.caption));
        }
    }
    clear->setText(Caption("清除", "clear"));
    copy->setText(Caption("复制", "copy"));
    Refresh->setText(Caption("刷新", "Refresh"));
}

void PopuMenuFrm::Unload() {
    delete LoadedInstance();
}

// A hidden child of the main window, so that it goes with it. Loading it leaves the MessageLog as
// it is: the log holds the results of the user's work.
PopuMenuFrm::PopuMenuFrm()
    : QWidget(MainWidget()),
      PopupAutoTskListView(new QMenu(this)),
      PopupManualTskListView(new QMenu(this)),
      PopupExtTskListView(new QMenu(this)),
      PopupTimerTskListView(new QMenu(this)),
      PopupMsgText(new QMenu(this)),
      clear(PopupMsgText->addAction(QString())),
      copy(PopupMsgText->addAction(QString())),
      PopupTskTreeView(new QMenu(this)),
      Refresh(PopupTskTreeView->addAction(QString())) {
    // Items start without text; SetPopupCaptions below fills them once every item and action
    // exists.
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        QMenu* view = kindMenu(kind)->addMenu(QString());
        view->menuAction()->setObjectName(QString::fromLatin1(ViewItemNames[kind]));
        for (int column = 1; column <= 7; ++column) {
            const ColumnItemName& item = ColumnItemNames[kind][column - 1];
            QAction* action = view->addAction(QString());
            action->setObjectName(QString::fromLatin1(item.name));
            action->setCheckable(true);
            // Every column starts checked; PopupTaskList overwrites the marks from ColumnShown
            // before each showing.
            action->setChecked(true);
            // One handler serves every item, told apart by the captured kind and 1-based column.
            connect(action, &QAction::triggered, this,
                    [this, kind, column] { ColumnItem_Click(kind, column); });
            ColumnItems[kind][column - 1] = action;
        }
    }
    // Without a message pane, clear and copy do nothing; likewise Refresh without main window
    // services.
    connect(clear, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Clear();
    });
    connect(copy, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Copy();
    });
    connect(Refresh, &QAction::triggered, [] {
        if (MainWindowServices* main = MainServices()) main->RefreshTaskTree();
    });
    SetPopupCaptions();
    hide();
}

// Any kind other than Auto, Manual or Ext, out-of-range values included, gets the Timer menu.
QMenu* PopuMenuFrm::kindMenu(std::int16_t kind) const {
    switch (kind) {
        case KindAuto:
            return PopupAutoTskListView;
        case KindManual:
            return PopupManualTskListView;
        case KindExt:
            return PopupExtTskListView;
        default:
            return PopupTimerTskListView;
    }
}

// The check marks are read from the column choice each time, so they agree with the columns also
// after a new project has shown every column again.
void PopuMenuFrm::PopupTaskList(std::int16_t kind, const QPoint& at) {
    // Kinds outside 0 to UsedTaskKinds - 1 would index past the column tables, so they show no
    // menu.
    if (kind < 0 || kind >= UsedTaskKinds) return;
    for (int column = 1; column <= 7; ++column)
        ColumnItems[kind][column - 1]->setChecked(ColumnShown[kind][column] == FlagTrue);
    // popup returns at once; the chosen item's triggered signal runs ColumnItem_Click later.
    kindMenu(kind)->popup(at);
}

void PopuMenuFrm::ColumnItem_Click(std::int16_t kind, int column) {
    // The mark is read from the clicked kind's item but stored for CurrentKind; an out-of-range
    // CurrentKind stores nothing.
    const std::int16_t current = CurrentKind;
    if (current < 0 || current >= UsedTaskKinds) return;
    ColumnShown[current][column] =
        ColumnItems[kind][column - 1]->isChecked() ? FlagTrue : FlagFalse;
    // The list is redrawn only while the task list window is loaded; otherwise the choice just
    // waits in ColumnShown.
    if (BaseFrm* list = BaseFrm::Loaded()) list->RefreshTaskListView(current);
}
