// The project tree of the Navigator pane for each kind of project, and its system tree.

#include "logger/views/BrowserFrm.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFrame>
#include <QLocale>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// Each test gets its own BrowserFrm, but the member is built before SetUp resets the globals. So
// only trees that tsktreeview_gene rebuilds afterwards reflect the settings a test makes; the
// system tree keeps what it had at construction.
class BrowserFrmTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        // The expected node texts in these tests are written for this LanguageIndex.
        LanguageIndex = 1;
    }

    // Index 0 of InfoTreeView is the project tree; the system-tree test reads index 1 through
    // Node(1, ...) instead.
    QTreeWidget& Tree() { return *pane.InfoTreeView[0]; }
    QStringList Roots() {
        QStringList texts;
        for (int i = 0; i < Tree().topLevelItemCount(); ++i)
            texts << Tree().topLevelItem(i)->text(0);
        return texts;
    }
    // A null node gives an empty list, so a key that Node cannot find can be compared against an
    // empty expectation, as the StopCounter check does for StopInfinite.
    static QStringList Children(const QTreeWidgetItem* node) {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

    BrowserFrm pane;
};

TEST_F(BrowserFrmTest, WithoutAProjectTheTreeHoldsOneNode) {
    ProjectType = ProjectModeScan;
    pane.tsktreeview_gene();
    // ProjectOpen is left unset here, so a scan project type alone still yields the single "Mode:
    // None" root.
    ASSERT_EQ(Roots(), QStringList{"Mode: None"});
    EXPECT_EQ(BrowserFrm::ImageOf(Tree().topLevelItem(0)), 4);
    EXPECT_EQ(BrowserFrm::KeyOf(Tree().topLevelItem(0)), "TskProject");
}

TEST_F(BrowserFrmTest, AScanProjectShowsEveryKindWithItsTasksAndOpensTheCurrentKind) {
    ProjectOpen = FlagTrue;
    ProjectType = ProjectModeScan;
    pane.tsktreeview_gene();
    EXPECT_EQ(Roots(),
              (QStringList{"Mode: Scan", "AutoItem", "ManualItem", "ExtItem", "TimerItem"}));
    EXPECT_EQ(Children(pane.Node(0, "ExtItem")), QStringList{"TotalNum :0"});

    // Per kind: 100 auto tasks, 2 manual, none external, 1 timer and a fifth count of 0; the Tasks
    // entries filled below must agree with these counts.
    TaskCount = {100, 2, 0, 1, 0};
    for (std::int16_t i = 0; i < 100; ++i) {
        Tasks[KindAuto][i] = {FlagTrue, i, 3, FuncDCV, 1, 0, KindAuto, {}, StateWaiting};
        Tasks[KindAuto][i].Params = {10, 2, 0, 7, 0, 0, 0, 0, 0};
    }
    Tasks[KindManual][1] = {FlagTrue, 1, 4, Func2WR, 0, 1, KindManual, {}, StateWaiting};
    Tasks[KindManual][1].Params.GroupNo = 3;
    Tasks[KindTimer][0] = {FlagTrue, 0, 0, FuncCAP, 0, 0, KindTimer, {}, StateWaiting};
    // With each kind made current in turn, only the kind root at position kind + 1 may be
    // expanded. Position 0 is the mode node, so this relies on the roots keeping the order checked
    // above.
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
        CurrentKind = kind;
        pane.tsktreeview_gene();
        for (const char* key : {"AutoItem", "ManualItem", "ExtItem", "TimerItem"})
            EXPECT_EQ(pane.Node(0, key)->isExpanded(),
                      QString(key) == BrowserFrm::KeyOf(Tree().topLevelItem(kind + 1)));
    }

    const QTreeWidgetItem* autoKind = pane.Node(0, "AutoItem");
    // The 100 auto tasks plus the leading "TotalNum" node.
    ASSERT_EQ(autoKind->childCount(), 101);
    EXPECT_EQ(autoKind->child(0)->text(0), "TotalNum :100");
    // Auto task 0 appears as Item200 and task 99 as Item299 in the expected keys.
    EXPECT_EQ(autoKind->child(100)->text(0), "Item299");
    EXPECT_FALSE(autoKind->child(1)->isExpanded());
    // The Params set above, {10, 2, 0, 7, ...}, show up as SampleCount 10, SampleInteval 2s and
    // LastInterval 7s.
    EXPECT_EQ(Children(pane.Node(0, "Item200")),
              (QStringList{"CH803", MeasFunctionName(FuncDCV), RangeName(FuncDCV, 1),
                           ResolutionName(0, FuncDCV), "LastInterval: 7s", "SampleCount: 10",
                           "SampleInteval: 2s"}));
    EXPECT_EQ(BrowserFrm::ImageOf(pane.Node(0, "Item200")->child(0)), 1);
    // At index 4 the manual task shows its group, where the auto task shows LastInterval.
    EXPECT_EQ(Children(pane.Node(0, "Item301"))[4], "Gp703");
    // The timer task's start time is built through the current locale's short date format, so the
    // expectation holds whatever locale the test runs under.
    EXPECT_EQ(Children(pane.Node(0, "Item500"))[4],
              "StartTime: " + QLocale().toString(QDate(1980, 1, 1), QLocale::ShortFormat));
}

// One start/stop setup of a datalog project together with the texts it should produce. startKey is
// the expected key of the first child, and stopChildren is what the StopCounter node should hold.
struct DatalogCase {
    std::uint8_t startMode;
    std::int16_t delay;
    std::uint8_t stopMode;
    const char* startKey;
    const char* startText;
    const char* delayText;
    const char* stopText;
    QStringList stopChildren;
};

TEST_F(BrowserFrmTest, ADatalogProjectShowsItsSettingsUnderItsItem) {
    ProjectOpen = FlagTrue;
    ProjectType = ProjectModeDatalog;
    DataLogConfig.EndTime = 30;
    DataLogConfig.EndCount = 10000;
    DataLogConfig.Channel = 2;
    // Infinite expects no StopCounter children; Time shows EndTime 30 as "30s" and Count shows
    // EndCount 10000. The -5 delay is expected as "Start Delay:-5s", without the space that
    // positive delays get.
    for (const DatalogCase& c : {DatalogCase{StartAuto,
                                             0,
                                             StopInfinite,
                                             "",
                                             "Start Mode:Auto",
                                             "Start Delay: 0s",
                                             "Stop Mode:Infinite",
                                             {}},
                                 {StartExt,
                                  3600,
                                  StopTime,
                                  "TimerStart",
                                  "Start Mode:Ext",
                                  "Start Delay: 3600s",
                                  "Stop Mode:Time",
                                  {"30s"}},
                                 {StartTimer,
                                  -5,
                                  StopCount,
                                  "TimerStart",
                                  "Start Mode:Timer",
                                  "Start Delay:-5s",
                                  "Stop Mode:Count",
                                  {"10000"}}}) {
        DataLogConfig.StartMode = c.startMode;
        DataLogConfig.TriggerDelay = c.delay;
        DataLogConfig.StopMode = c.stopMode;
        // The same pane is rebuilt on every pass, so the two-root check also shows that nothing
        // from the previous case is left behind.
        pane.tsktreeview_gene();
        EXPECT_EQ(Roots(), (QStringList{"Mode: Data Log", "Item"}));
        const QTreeWidgetItem* item = pane.Node(0, "Item");
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isExpanded());
        EXPECT_EQ(Children(item),
                  (QStringList{c.startText, c.delayText, c.stopText, "CH:CH802",
                               "Measure:" + MeasFunctionName(DataLogConfig.MeasFunc),
                               "LogRate:" + SampleRateName(DataLogConfig.RateIndex)}));
        EXPECT_EQ(BrowserFrm::KeyOf(item->child(0)), c.startKey);
        EXPECT_EQ(Children(pane.Node(0, "StopCounter")), c.stopChildren);
    }
}

// The strip holds the one tab of the project tree: a click on it, or on the strip beside it,
// leaves that tree on show.
TEST_F(BrowserFrmTest, AClickOnTheStripBesideTheTabKeepsTheProjectTreeOnShow) {
    // The pane must be shown, or isVisible and the tab geometry would mean nothing.
    pane.resize(400, 300);
    pane.show();
    QTabBar* strip = pane.BrowserTabStrip;
    const QRect tab = strip->tabRect(0);
    // Guarantees there is room on the strip beside the tab, so that the first and last click
    // points fall outside it.
    ASSERT_LT(tab.right() + 10, strip->width() - 2);
    const QPoint places[] = {
        {tab.right() + 10, tab.center().y()}, tab.center(), {strip->width() - 2, tab.center().y()}};
    for (const QPoint& at : places) {
        QTest::mouseClick(strip, Qt::LeftButton, {}, at);
        // Streaming x names which of the three clicks failed.
        EXPECT_TRUE(pane.Info_Frame[0]->isVisible()) << at.x();
        EXPECT_FALSE(pane.Info_Frame[1]->isVisible()) << at.x();
    }
}

TEST_F(BrowserFrmTest, TheSystemTreeIsFixedAndARightClickOffersRefresh) {
    // This tree is never regenerated in the test; it is checked exactly as the constructor left
    // it.
    EXPECT_EQ(pane.InfoTreeView[1]->topLevelItemCount(), 3);
    EXPECT_EQ(pane.Node(1, "child7")->text(0), "SN: QT7700-000001");
    EXPECT_EQ(pane.Node(1, "child5")->text(0), "Running:  Off");
    EXPECT_FALSE(pane.Node(1, "child4"));
    EXPECT_TRUE(pane.Node(1, "Soft_Info")->isExpanded());
    EXPECT_TRUE(pane.Node(1, "Board_Info")->isExpanded());

    // A left click must not raise the menu; only the right click at (10, 10) does.
    pane.InfoTreeView_MouseUp(1, Qt::LeftButton, {});
    EXPECT_FALSE(PopuMenuFrm::Instance().PopupTskTreeView->isVisible());
    pane.InfoTreeView_MouseUp(1, Qt::RightButton, {10, 10});
    QMenu* menu = PopuMenuFrm::Instance().PopupTskTreeView;
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Refresh");
    menu->hide();
    // Hides and unloads the shared menu singleton, so later tests do not find it already visible.
    PopuMenuFrm::Unload();
}

}  // namespace
