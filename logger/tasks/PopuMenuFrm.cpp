#include "logger/tasks/PopuMenuFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/MainModule.h"
#include "logger/core/frmMain.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/MsgFrm.h"

#include <QMenu>
#include <QPointer>

namespace {

QPointer<PopuMenuFrm>& LoadedInstance() {
    static QPointer<PopuMenuFrm> instance;
    return instance;
}

struct ColumnItemName {
    const char* name;
    const char* caption;
};

// The items of each kind's View submenu, columns 1 to 7 in order.
constexpr ColumnItemName ColumnItemNames[4][7] = {
    {{"AutoChannel", "Channel"},
     {"AutoMeasure", "Measure"},
     {"AutoRange", "Range"},
     {"AutoResolution", "Resolution"},
     {"AutoLastInterval", "LastInterval"},
     {"AutoLoopCount", "SampleCount"},
     {"AutoLoopInterval", "SampleInterval"}},
    {{"ManualChannel", "Channel"},
     {"ManualMeasure", "Measure"},
     {"ManualRange", "Range"},
     {"ManualResolution", "Resolution"},
     {"ManualGroupNo", "Group No."},
     {"ManualLoopCount", "SampleCount"},
     {"ManualLoopInterval", "SampleInterval"}},
    {{"ExtChannel", "Channel"},
     {"ExtMeasure", "Measure"},
     {"ExtRange", "Range"},
     {"ExtResolution", "Resolution"},
     {"ExtGroupNo", "Group No."},
     {"ExtLoopCount", "SampleCount"},
     {"ExtLoopInterval", "SampleInterval"}},
    {{"TimerChannel", "Channel"},
     {"TimerMeasure", "Measure"},
     {"TimerRange", "Range"},
     {"TimerResolution", "Resolution"},
     {"TimerStartTime", "StartTime"},
     {"TimerSampleCount", "SampleCount"},
     {"TimerSampleInterval", "SampleInterval"}},
};

constexpr const char* ViewItemNames[4] = {"AutoView", "ManualView", "ExtView", "TimerView"};

}  // namespace

PopuMenuFrm& PopuMenuFrm::Instance() {
    QPointer<PopuMenuFrm>& instance = LoadedInstance();
    if (!instance) instance = new PopuMenuFrm;
    return *instance;
}

void PopuMenuFrm::Unload() {
    delete LoadedInstance();
}

// A hidden child of the main window, so that it goes with it. Loading it leaves the MessageLog as
// it is: the log holds the results of the user's work.
PopuMenuFrm::PopuMenuFrm()
    : QWidget(MainWindow),
      PopupAutoTskListView(new QMenu(this)),
      PopupManualTskListView(new QMenu(this)),
      PopupExtTskListView(new QMenu(this)),
      PopupTimerTskListView(new QMenu(this)),
      PopupMsgText(new QMenu(this)),
      clear(PopupMsgText->addAction(QStringLiteral("clear"))),
      copy(PopupMsgText->addAction(QStringLiteral("copy"))),
      PopupTskTreeView(new QMenu(this)),
      Refresh(PopupTskTreeView->addAction(QStringLiteral("Refresh"))) {
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        QMenu* view = kindMenu(kind)->addMenu(QStringLiteral("View"));
        view->menuAction()->setObjectName(QString::fromLatin1(ViewItemNames[kind]));
        for (int column = 1; column <= 7; ++column) {
            const ColumnItemName& item = ColumnItemNames[kind][column - 1];
            QAction* action = view->addAction(QString::fromLatin1(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            action->setCheckable(true);
            action->setChecked(true);
            connect(action, &QAction::triggered, this,
                    [this, kind, column] { ColumnItem_Click(kind, column); });
            ColumnItems[kind][column - 1] = action;
        }
    }
    connect(clear, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Clear();
    });
    connect(copy, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Copy();
    });
    connect(Refresh, &QAction::triggered, [] {
        if (BrowserFrm* pane = BrowserFrm::DefaultInstance()) pane->tsktreeview_gene();
    });
    hide();
}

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
    if (kind < 0 || kind >= UsedTaskKinds) return;
    for (int column = 1; column <= 7; ++column)
        ColumnItems[kind][column - 1]->setChecked(ColumnShown[kind][column] == FlagTrue);
    kindMenu(kind)->popup(at);
}

void PopuMenuFrm::ColumnItem_Click(std::int16_t kind, int column) {
    const std::int16_t current = CurrentKind;
    if (current < 0 || current >= UsedTaskKinds) return;
    ColumnShown[current][column] =
        ColumnItems[kind][column - 1]->isChecked() ? FlagTrue : FlagFalse;
    if (BaseFrm* list = BaseFrm::Loaded()) list->RefreshTaskListView(current);
}
