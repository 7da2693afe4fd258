#include "logger/tasks/PopuMenuFrm.h"

#include "logger/views/MsgFrm.h"

#include <QMenu>

#include <memory>

namespace {

std::unique_ptr<PopuMenuFrm>& LoadedInstance() {
    static std::unique_ptr<PopuMenuFrm> instance;
    return instance;
}

}  // namespace

PopuMenuFrm& PopuMenuFrm::Instance() {
    auto& instance = LoadedInstance();
    if (!instance) instance.reset(new PopuMenuFrm);
    return *instance;
}

void PopuMenuFrm::Unload() {
    LoadedInstance().reset();
}

PopuMenuFrm::PopuMenuFrm()
    : PopupMsgText(new QMenu(this)),
      clear(PopupMsgText->addAction(QStringLiteral("clear"))),
      copy(PopupMsgText->addAction(QStringLiteral("copy"))) {
    connect(clear, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Clear();
    });
    connect(copy, &QAction::triggered, [] {
        if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Copy();
    });
    Form_Load();
}

void PopuMenuFrm::Form_Load() {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->Clear();
}
