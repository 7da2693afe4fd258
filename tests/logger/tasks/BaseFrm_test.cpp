// The task list window: its lists, tabs and buttons, the commands that change the table without
// the editor, and the column menus.

#include "logger/ui/RegeditModule.h"
#include "logger/views/TextFrm.h"
#include "tests/logger/tasks/TaskFixtures.h"
#include "tests/support/RealUi.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

namespace {

using taskfixtures::EditorTask;

class BaseFrmTest : public taskfixtures::TaskWindowTest {
protected:
    // Tasks put straight into the table, channel n for the n-th of a kind, shown in the lists.
    void Fill(std::int16_t kind, int count, std::int32_t firstStart = 1000) {
        for (int i = 0; i < count; ++i) {
            TaskEntry entry;
            entry.Channel = static_cast<std::int16_t>(TaskCount[kind] + 1);
            entry.Params.SampleCount = static_cast<std::int16_t>(10 * (i % 3) + 5);
            entry.Params.LastInterval = 30 + i;
            entry.Params.StartTime = firstStart + 60 * i;
            ASSERT_EQ(AddTask(kind, entry), TableResult::Done);
        }
        List().RefreshTaskListView(kind);
    }

    // The list window shown in the main window, so that its rows and headers take mouse clicks;
    // loaded afresh, with its lists unsorted.
    void ShowAfresh() {
        window->baseFrm()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->resize(1000, 700);
        window->show();
        window->ShowChild(window->baseFrm(), true);
    }
    void ClickHeader(std::int16_t kind, int column) {
        QHeaderView* header = List().TaskListView[kind]->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // A row spans all its columns, which may reach beyond the list's right edge.
    void ClickRow(std::int16_t kind, int row) {
        QTreeWidget* list = List().TaskListView[kind];
        const QRect place = list->visualItemRect(list->topLevelItem(row - 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->viewport()->width() / 2, place.center().y()));
    }

    std::vector<QString> Headers(std::int16_t kind) {
        std::vector<QString> headers;
        QTreeWidgetItem* header = List().TaskListView[kind]->headerItem();
        for (int c = 0; c < header->columnCount(); ++c)
            headers.push_back(header->text(c));
        return headers;
    }
};

TEST_F(BaseFrmTest, ListsShowEachKindsTasksWithTheirColumns) {
    Fill(KindAuto, 3);
    Fill(KindTimer, 2, 86400);
    EXPECT_EQ(List().windowTitle(), "Task Edit");
    EXPECT_EQ(List().RowCount(KindAuto), 3);
    EXPECT_EQ(List().RowText(KindAuto, 3), "Item202");
    QTreeWidgetItem* row = List().TaskListView[KindAuto]->topLevelItem(1);
    EXPECT_EQ(row->text(1), "CH802");
    EXPECT_EQ(row->text(2), "DCV");
    EXPECT_EQ(row->text(3), "AUTO");
    EXPECT_EQ(row->text(5), "31");
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    // The check box shows Enabled and is not a control of its own.
    EXPECT_FALSE(row->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Headers(KindTimer)[5], "StartTime");
    // A start at midnight shows the date alone.
    EXPECT_FALSE(List().TaskListView[KindTimer]->topLevelItem(0)->text(5).contains(":"));
    EXPECT_TRUE(List().TaskListView[KindTimer]->topLevelItem(1)->text(5).contains(":"));
}

struct TabCase {
    std::int16_t kind;
    int rows;
    bool insert, del, edit, up, down;
    int selected;
};

TEST_F(BaseFrmTest, SwitchingTabsSelectsTheFirstRowAndSetsTheButtons) {
    Fill(KindManual, 1);
    Fill(KindExt, 3);
    Fill(KindTimer, 2);
    const TabCase cases[] = {{KindAuto, 0, false, false, false, false, false, 255},
                             {KindManual, 1, true, true, true, false, false, 1},
                             {KindExt, 3, true, true, true, false, true, 1},
                             {KindTimer, 2, false, true, true, false, false, 1}};
    for (const TabCase& c : cases) {
        List().TaskTabStrip->setCurrentIndex(c.kind);
        EXPECT_EQ(CurrentKind, c.kind);
        EXPECT_FALSE(List().ListFrame[c.kind]->isHidden()) << c.kind;
        EXPECT_EQ(List().InsertTskButton->isEnabled(), c.insert) << c.kind;
        EXPECT_EQ(List().DelTskButton->isEnabled(), c.del) << c.kind;
        EXPECT_EQ(List().EditTskButton->isEnabled(), c.edit) << c.kind;
        EXPECT_EQ(List().updownbutton[0]->isEnabled(), c.up) << c.kind;
        EXPECT_EQ(List().updownbutton[1]->isEnabled(), c.down) << c.kind;
        EXPECT_EQ(SelectedIndex, c.selected) << c.kind;
        EXPECT_TRUE(List().AddTskButton->isEnabled());
        EXPECT_TRUE(List().ConfigureButton->isEnabled());
    }
}

// A selection that names no row of the shown list is no selection: each command is refused the
// way Edit refuses, and the table stays as it was.
TEST_F(BaseFrmTest, CommandsRefuseASelectionThatNamesNoRowOfTheShownList) {
    Fill(KindAuto, 3);
    Fill(KindManual, 2);
    const std::function<void()> commands[] = {
        [this] { List().EditTskButton_Click(); }, [this] { List().InsertTskButton_Click(); },
        [this] { List().DelTskButton_Click(); }, [this] { List().updownbutton_Click(0); },
        [this] { List().updownbutton_Click(1); }};
    const TaskTable before = Tasks;
    for (std::int16_t stale : {0, 4, 255, -1}) {
        for (std::size_t c = 0; c < std::size(commands); ++c) {
            List().TaskListView_ItemClick(KindAuto, 1);
            SelectedIndex = stale;
            testenv::Ui().expectBox("Pleas choice one task item!");
            commands[c]();
            EXPECT_EQ(TopLine(), "Choice one task item!") << stale << " " << c;
            EXPECT_EQ(Pane().Colour(), taskfixtures::Blue);
        }
    }
    // A row selected in another kind's list does not act on the list shown.
    List().TaskListView_ItemClick(KindManual, 2);
    List().ShowKind(KindAuto);
    CurrentKind = KindManual;
    testenv::Ui().expectBox("Pleas choice one task item!");
    List().DelTskButton_Click();
    EXPECT_EQ(CurrentKind, KindAuto);
    EXPECT_EQ(Tasks, before);
    EXPECT_EQ(TotalTaskCount, 5);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(ProjectModified, FlagFalse);
}

TEST_F(BaseFrmTest, DeleteRemovesTheSelectedTaskAndSelectsTheRowInItsPlace) {
    Fill(KindAuto, 5);
    List().TaskListView_ItemClick(KindAuto, 3);
    List().DelTskButton_Click();
    EXPECT_EQ(Channels(KindAuto), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(List().RowText(KindAuto, 4), "Item203");
    EXPECT_EQ(SelectedIndex, 3);
    EXPECT_EQ(SelectedItemCaption, "Item202");
    EXPECT_EQ(TotalTaskCount, 4);
    EXPECT_EQ(TopLine(), "Delete task item successfully!");
    EXPECT_EQ(ProjectModified, FlagTrue);

    List().TaskListView_ItemClick(KindAuto, 4);
    List().DelTskButton_Click();
    EXPECT_EQ(SelectedIndex, 3);
    for (int i = 0; i < 3; ++i) {
        List().TaskListView_ItemClick(KindAuto, 1);
        List().DelTskButton_Click();
    }
    EXPECT_EQ(TaskCount[KindAuto], 0);
    EXPECT_EQ(SelectedIndex, 255);
    EXPECT_FALSE(List().DelTskButton->isEnabled());
    EXPECT_FALSE(List().EditTskButton->isEnabled());
}

TEST_F(BaseFrmTest, MovesExchangeNeighboursAndMarkTheProjectChanged) {
    Fill(KindManual, 3);
    List().TaskListView_ItemClick(KindManual, 2);
    List().updownbutton_Click(0);
    EXPECT_EQ(Channels(KindManual), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(Tasks[KindManual][0].Params.LastInterval, 0);
    EXPECT_EQ(Tasks[KindManual][1].Params.LastInterval, 30);
    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_TRUE(List().updownbutton[1]->isEnabled());
    EXPECT_EQ(ProjectModified, FlagTrue);

    ProjectModified = FlagFalse;
    List().updownbutton_Click(0);
    EXPECT_EQ(Channels(KindManual), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_EQ(ProjectModified, FlagFalse);
    List().updownbutton_Click(1);
    List().updownbutton_Click(1);
    EXPECT_EQ(Channels(KindManual), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(SelectedIndex, 3);

    Fill(KindTimer, 2);
    List().TaskListView_ItemClick(KindTimer, 1);
    testenv::Ui().expectBox("Timmer mode can't move task!  ");
    List().updownbutton_Click(1);
    EXPECT_EQ(Channels(KindTimer), (std::vector<int>{1, 2}));
}

TEST_F(BaseFrmTest, InsertPutsTheNewTaskBeforeTheSelectedOneWhateverTheListsOrder) {
    Fill(KindExt, 3);
    List().ShowKind(KindExt);
    testenv::Ui().expectBox("Cann't Insert Task,please add a task first!");
    List().ShowKind(KindManual);
    List().InsertTskButton_Click();

    // Sorted by the sample count as text: "5", "25", "15" descending, then "15" first.
    List().TaskListView_ColumnClick(KindExt, 6);
    EXPECT_EQ(List().RowText(KindExt, 1), "Item400");
    List().TaskListView_ColumnClick(KindExt, 6);
    EXPECT_EQ(List().RowText(KindExt, 1), "Item401");
    List().TaskListView_ItemClick(KindExt, 1);
    OnEditor([](EditTskFrm& e) {
        EXPECT_EQ(e.windowTitle(), "Insert Item");
        EXPECT_FALSE(e.TriggerCombo->isEnabled());
        Enter(e, {8, 0, KindExt});
        e.TskDoneButton_Click();
    });
    List().InsertTskButton_Click();
    EXPECT_EQ(Channels(KindExt), (std::vector<int>{1, 9, 2, 3}));
    EXPECT_EQ(TopLine(), "Insert task item successfully !");
    EXPECT_EQ(TotalTaskCount, 4);

    Fill(KindTimer, 1);
    List().TaskTabStrip->setCurrentIndex(KindTimer);
    testenv::Ui().expectBox("Timmer mode can't insert task!  ");
    List().InsertTskButton_Click();
    EXPECT_EQ(TaskEditMode, 2);
    EXPECT_EQ(TaskCount[KindTimer], 1);
}

TEST_F(BaseFrmTest, EditFollowsTheItemCodeOfASortedRow) {
    Fill(KindAuto, 4);
    List().TaskListView_ColumnClick(KindAuto, 0);
    List().TaskListView_ItemClick(KindAuto, 1);
    EXPECT_EQ(SelectedItemCaption, "Item203");
    OnEditor([](EditTskFrm& e) {
        EXPECT_EQ(e.windowTitle(), "Edit Item203");
        EXPECT_EQ(e.ChannelCombo->currentText(), "CH804");
        EXPECT_TRUE(e.AutoTimeFrame[1]->isHidden());
        e.TskCancelButton_Click();
    });
    List().TaskListView_DblClick(KindAuto);
    EXPECT_EQ(ProjectModified, FlagFalse);
}

TEST_F(BaseFrmTest, ColumnMenusChooseEachKindsColumnsAndShowWhatIsShown) {
    Fill(KindManual, 1);
    Pane().AddLine("kept");
    List().TaskListView_ItemClick(KindManual, 1);
    List().TaskListView_MouseUp(KindManual, Qt::RightButton);
    PopuMenuFrm& menus = PopuMenuFrm::Instance();
    EXPECT_TRUE(menus.PopupManualTskListView->isVisible());
    menus.PopupManualTskListView->hide();
    // Loading the menus leaves the message pane as it was.
    EXPECT_EQ(TopLine(), "kept");

    menus.ColumnItems[KindManual][2]->trigger();  // Range
    EXPECT_EQ(ColumnShown[KindManual][3], FlagFalse);
    EXPECT_EQ(Headers(KindManual),
              (std::vector<QString>{"ScanItem", "Channel", "Measure", "Resolution", "Group No",
                                    "SampleCount", "SampleInterval(s)"}));
    EXPECT_EQ(List().TaskListView[KindManual]->topLevelItem(0)->text(4), "Gp700");
    EXPECT_EQ(Headers(KindAuto).size(), 8u);

    // A new project shows every column again, and the menu's marks say so.
    InitGlobalDefaults();
    List().RefreshTaskListView(KindManual);
    CurrentKind = KindManual;
    List().TaskListView_MouseUp(KindManual, Qt::RightButton);
    EXPECT_TRUE(menus.ColumnItems[KindManual][2]->isChecked());
    menus.ColumnItems[KindManual][2]->trigger();
    EXPECT_EQ(Headers(KindManual).size(), 7u);

    for (QAction* item : menus.ColumnItems[KindManual])
        if (item->isChecked()) item->trigger();
    EXPECT_EQ(Headers(KindManual), std::vector<QString>{"ScanItem"});

    menus.PopupManualTskListView->hide();
    List().TaskListView_MouseUp(KindManual, Qt::LeftButton);
    EXPECT_FALSE(menus.PopupManualTskListView->isVisible());
}

TEST_F(BaseFrmTest, CaptionsFollowTheLanguageAndTheShownTabStays) {
    EXPECT_EQ(List().AddTskButton->text(), "Add");
    EXPECT_EQ(List().TaskTabStrip->tabText(3), "TIMER");
    List().TaskTabStrip->setCurrentIndex(KindExt);
    LanguageIndex = 0;
    SetBaseFrmCaptions();
    EXPECT_EQ(List().AddTskButton->text(), "添加");
    EXPECT_EQ(List().TaskTabStrip->tabText(0), "自动");
    EXPECT_EQ(List().TaskTabStrip->currentIndex(), KindExt);
    EXPECT_EQ(CurrentKind, KindExt);
    EXPECT_EQ(List().windowTitle(), QStringLiteral("任务编辑"));
    EXPECT_EQ(List().TaskListView[KindExt]->headerItem()->text(0), QStringLiteral("扫描项目"));
}

// The regional date form changes with the language: a Timer task's start is written in the new
// one at once, each row where it was, as a list made afresh would write it.
TEST_F(BaseFrmTest, ATimerTasksStartFollowsTheLanguageAtOnce) {
    // A start at midnight shows the date alone, one at 00:01:00 the time too.
    Fill(KindTimer, 3, 86400);
    List().ShowKind(KindTimer);
    List().TaskListView_ColumnClick(KindTimer, 0);  // the latest first
    QTreeWidget* list = List().TaskListView[KindTimer];
    const auto cells = [list] {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0) + QLatin1Char('=') +
                         list->topLevelItem(i)->text(5);
        return texts;
    };
    ASSERT_TRUE(cells().first().startsWith("Item502="));
    QStringList shown[2];
    for (std::uint8_t language : {0, 1}) {
        LanguageIndex = language;
        ApplyLanguageToAllForms();
        shown[language] = cells();
        List().RefreshTaskListView(KindTimer);
        EXPECT_EQ(shown[language], cells()) << int{language};
    }
    EXPECT_TRUE(shown[1].first().startsWith("Item502="));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(shown[0][i], shown[1][i]) << shown[1][i].toStdString();
    // No Latin letters (AM, PM) in a Chinese date.
    for (const QString& cell : shown[0])
        EXPECT_FALSE(cell.section(QLatin1Char('='), 1).contains(QRegularExpression("[A-Za-z]")))
            << cell.toStdString();
}

TEST_F(BaseFrmTest, TabsButtonsAndHeadersAreNeverNarrowerThanTheirCaptions) {
    // Lists filled in Chinese while the window is narrow: each column as wide as its header.
    List().resize(400, 500);
    LanguageIndex = 0;
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind)
        List().RefreshTaskListView(kind);
    // Each language after the other, as a switch while the window is loaded meets them.
    for (std::uint8_t language : {1, 0, 1}) {
        LanguageIndex = language;
        SetBaseFrmCaptions();
        for (QPushButton* button : {List().updownbutton[0], List().updownbutton[1]})
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        QTabBar* strip = List().TaskTabStrip;
        for (int i = 0; i < strip->count(); ++i)
            EXPECT_GE(strip->tabRect(i).width(),
                      strip->fontMetrics().horizontalAdvance(strip->tabText(i)))
                << strip->tabText(i).toStdString();
        for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
            QHeaderView* header = List().TaskListView[kind]->header();
            for (int column = 0; column < header->count(); ++column)
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                    << List().TaskListView[kind]->headerItem()->text(column).toStdString();
        }
    }
}

TEST_F(BaseFrmTest, NoCellIsCutInANarrowWindowInEitherLanguage) {
    List().resize(400, 500);
    for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind)
        Fill(kind, 2);
    for (std::uint8_t language : {0, 1}) {
        LanguageIndex = language;
        SetBaseFrmCaptions();
        for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
            List().RefreshTaskListView(kind);
            QTreeWidget* list = List().TaskListView[kind];
            // What its cells need, as the view itself measures them.
            const QAbstractItemView& view = *list;
            for (int column = 0; column < list->columnCount(); ++column)
                EXPECT_GE(list->columnWidth(column), view.sizeHintForColumn(column))
                    << kind << " " << list->headerItem()->text(column).toStdString() << " "
                    << list->topLevelItem(0)->text(column).toStdString();
        }
    }
}

TEST_F(BaseFrmTest, ClosingTheWindowUnloadsItAndTheNextReferenceRebuildsEveryList) {
    Fill(KindExt, 2);
    EXPECT_EQ(BaseFrmLoaded, FlagTrue);
    window->baseFrm()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BaseFrm::Loaded(), nullptr);
    EXPECT_EQ(BaseFrmLoaded, FlagFalse);
    BaseFrm* again = window->baseFrm();
    EXPECT_EQ(again->RowCount(KindExt), 2);
    EXPECT_EQ(CurrentKind, KindAuto);
    EXPECT_EQ(again->TaskTabStrip->currentIndex(), 0);
}

// A run's start hides the task list: the text list behind it comes forward maximised, as the task
// list was.
TEST_F(BaseFrmTest, HidingTheTaskListLeavesTheTextListMaximisedInFront) {
    Fill(KindAuto, 1);
    window->ShowChild(&List(), true);
    window->HideChild(&List());
    QWidget* textFrame = window->textFrm(false)->parentWidget();
    EXPECT_FALSE(textFrame->isHidden());
    EXPECT_TRUE(textFrame->isMaximized());
    EXPECT_EQ(window->mdiArea()->activeSubWindow(), textFrame);
}

// A click on a header sorts the list under the highlighted row: the commands then act on the task
// the user highlighted, wherever the sort put it. Four Auto tasks on channels 1 to 4; the second
// is highlighted, and sorting by the item column from the highest code puts it on row 3, where
// row 2 now shows the third task.
TEST_F(BaseFrmTest, AfterASortTheCommandsActOnTheHighlightedTask) {
    struct Command {
        const char* name;
        std::function<void(BaseFrm&)> act;
        std::vector<int> channels;  // of the Auto tasks afterwards, in table order
    };
    // The editor's real modal run: channel CH809 and Done.
    const auto enterChannel9 = [] {
        testenv::ExpectModalRun([](QDialog& dialog) {
            auto& editor = static_cast<EditTskFrm&>(dialog);
            testenv::ChooseByKeys(editor.ChannelCombo, "CH809");
            QTest::mouseClick(editor.TskDoneButton, Qt::LeftButton);
        });
    };
    const Command commands[] = {
        {"Delete",
         [](BaseFrm& list) { QTest::mouseClick(list.DelTskButton, Qt::LeftButton); },
         {1, 3, 4}},
        {"Up",
         [](BaseFrm& list) { QTest::mouseClick(list.updownbutton[0], Qt::LeftButton); },
         {2, 1, 3, 4}},
        {"Down",
         [](BaseFrm& list) { QTest::mouseClick(list.updownbutton[1], Qt::LeftButton); },
         {1, 3, 2, 4}},
        {"Edit",
         [&](BaseFrm& list) {
             enterChannel9();
             QTest::mouseClick(list.EditTskButton, Qt::LeftButton);
         },
         {1, 9, 3, 4}},
        {"Insert",
         [&](BaseFrm& list) {
             enterChannel9();
             QTest::mouseClick(list.InsertTskButton, Qt::LeftButton);
         },
         {1, 9, 2, 3, 4}},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        while (TaskCount[KindAuto] > 0)
            DeleteTask(KindAuto, 0);
        ShowAfresh();
        Fill(KindAuto, 4);
        ClickRow(KindAuto, 2);
        ClickHeader(KindAuto, 0);
        ASSERT_EQ(List().RowText(KindAuto, 2), "Item202");
        EXPECT_EQ(List().TaskListView[KindAuto]->currentItem()->text(0), "Item201");
        EXPECT_EQ(SelectedIndex, 3);
        command.act(List());
        EXPECT_EQ(Channels(KindAuto), command.channels);
    }
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// A click on the list's empty area takes the highlight away: no command acts on a row that is not
// shown selected, and a click on a row gives them their row again.
TEST_F(BaseFrmTest, WithNoRowHighlightedTheCommandsActOnNone) {
    ShowAfresh();
    Fill(KindAuto, 3);
    QTreeWidget* list = List().TaskListView[KindAuto];
    ClickRow(KindAuto, 2);
    ASSERT_EQ(SelectedIndex, 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(list->viewport()->width() / 2, list->viewport()->height() - 5));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_EQ(SelectedIndex, 255);
    for (QPushButton* command : {List().DelTskButton, List().EditTskButton, List().updownbutton[0],
                                 List().updownbutton[1]})
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    // Reached another way, a command names the missing choice and changes nothing.
    testenv::Ui().expectBox("Pleas choice one task item!");
    List().DelTskButton_Click();
    EXPECT_EQ(TopLine(), "Choice one task item!");
    EXPECT_EQ(Channels(KindAuto), (std::vector<int>{1, 2, 3}));

    ClickRow(KindAuto, 3);
    EXPECT_EQ(SelectedIndex, 3);
    EXPECT_TRUE(List().DelTskButton->isEnabled());
    QTest::mouseClick(List().DelTskButton, Qt::LeftButton);
    EXPECT_EQ(Channels(KindAuto), (std::vector<int>{1, 2}));
    // The row in its place is the one shown selected, and the one the next command takes.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(0), List().RowText(KindAuto, SelectedIndex));
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

}  // namespace
