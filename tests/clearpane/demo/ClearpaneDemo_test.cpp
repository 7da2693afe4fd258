#include "clearpane/Clearpane.h"
#include "clearpane/demo/DemoHost.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTranslator>

namespace {

QStringList MenuTexts(DemoHost& host) {
    host.pane()->popupSysMenu(0, 20, 20);
    QStringList texts;
    for (QAction* action : host.pane()->systemMenu()->actions())
        if (!action->isSeparator()) texts << action->text();
    host.pane()->systemMenu()->hide();
    return texts;
}

// On a Chinese desktop the demo's system menu speaks Chinese, as Qt's own texts do there; on an
// English one it stays English.
TEST(ClearpaneDemo, TheSystemMenuSpeaksTheDesktopsLanguage) {
    DemoHost host;
    host.show();
    {
        QTranslator qtTexts;
        ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance(), qtTexts,
                                          QLocale(QLocale::Chinese, QLocale::China)));
        EXPECT_EQ(MenuTexts(host), (QStringList{"恢复(&R)", "移动(&M)", "大小(&S)", "最小化(&N)",
                                                "最大化(&X)", "关闭(&C)"}));
    }
    QTranslator english;
    InstallQtTranslations(*QCoreApplication::instance(), english,
                          QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(MenuTexts(host).first(), QStringLiteral("&Restore"));
    QCoreApplication::removeTranslator(&english);
}

// The demo's badge is its whole window, and Maximize does not blow it up to the screen.
TEST(ClearpaneDemo, TheBadgeIsTheWholeWindowAndIsNotMaximized) {
    DemoHost host;
    host.show();
    EXPECT_EQ(host.size(), QSize(360, 240));
    EXPECT_FALSE(host.mask().isEmpty());
    host.pane()->popupSysMenu(0, 20, 20);
    for (QAction* action : host.pane()->systemMenu()->actions()) {
        if (action->text() == QStringLiteral("Ma&ximize")) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
    host.pane()->systemMenu()->hide();
}

}  // namespace
