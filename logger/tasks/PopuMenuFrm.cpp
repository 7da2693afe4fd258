#include "logger/tasks/PopuMenuFrm.h"

#include "logger/core/MainModule.h"
#include "logger/core/frmMain.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/MsgFrm.h"

#include <QMenu>
#include <QPointer>

namespace {

QPointer<PopuMenuFrm>& LoadedInstance() {
    static QPointer<PopuMenuFrm> instance;
    return instance;
}

}  // namespace

PopuMenuFrm& PopuMenuFrm::Instance() {
    QPointer<PopuMenuFrm>& instance = LoadedInstance();
    if (!instance) instance = new PopuMenuFrm;
    return *instance;
}

void PopuMenuFrm::Unload() {
    delete LoadedInstance();
}

// A hidden child of the main window, so that it goes with it.
PopuMenuFrm::PopuMenuFrm()
    : QWidget(MainWindow),
      PopupMsgText(new QMenu(this)),
      clear(PopupMsgText->addAction(QStringLiteral("clear"))),
      copy(PopupMsgText->addAction(QStringLiteral("copy"))),
      PopupTskTreeView(new QMenu(this)),
      Refresh(PopupTskTreeView->addAction(QStringLiteral("Refresh"))) {
    connect(Refresh, &QAction::triggered, [] {
        if (BrowserFrm* pane = BrowserFrm::DefaultInstance()) pane->tsktreeview_gene();
    });
    connect(clear, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Clear();
    });
    connect(copy, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Copy();
    });
    hide();
    Form_Load();
}

void PopuMenuFrm::Form_Load() {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Clear();
}
