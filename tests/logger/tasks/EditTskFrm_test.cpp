// The task editor through the task list's commands, with the dialog's modal runs scripted.

#include "logger/ui/RegeditModule.h"
#include "tests/logger/tasks/TaskFixtures.h"
#include "tests/support/RealUi.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

using platform::ui::Answer;
using platform::ui::Icon;

namespace {

// Fixture over the shared task window test, with two helpers: one counts editor widgets and one
// types into a box through real key events.
class EditTskFrmTest : public taskfixtures::TaskWindowTest {
protected:
    // The editors that exist, loaded or not.
    static int Editors() {
        // Each widget that casts to EditTskFrm adds one through the bool. A hidden editor still
        // counts and a deleted one does not, which is how the tests below tell hiding apart from
        // unloading.
        int editors = 0;
        for (QWidget* widget : QApplication::allWidgets())
            editors += qobject_cast<EditTskFrm*>(widget) != nullptr;
        return editors;
    }
    // Types over the whole text of a box.
    static void TypeInto(QLineEdit* box, const char* text) {
        // Focus and select-all first, so the typed keys replace the whole text and pass through
        // the box's own key handling, which setText would skip.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};
using taskfixtures::EditorTask;

// Add with no tasks opens the editor on its defaults. It runs once per RangeSet, and the fourth
// range entry reads 20V under set 0 and 40V under set 1.
TEST_F(EditTskFrmTest, AddOnAnEmptyListOffersTheDefaultsInBothRangeFamilies) {
    for (const auto& [rangeSet, range] : {std::pair{0, "20V"}, std::pair{1, "40V"}}) {
        // The editor is unloaded before each pass so that the next Instance fills its lists again
        // under the RangeSet set on the next line.
        EditTskFrm::Unload();
        RangeSet = static_cast<std::int16_t>(rangeSet);
        // The init-capture copies the structured binding, because a lambda cannot name a
        // structured binding directly before C++20.
        OnEditor([range = range](EditTskFrm& e) {
            // The title of a new item ends in a space.
            EXPECT_EQ(e.windowTitle(), "New Item ");
            EXPECT_EQ(e.ChannelCombo->currentText(), "CH801");
            EXPECT_EQ(e.MeasCombo->currentText(), "DCV");
            EXPECT_EQ(e.RangeCombo->currentIndex(), 3);
            EXPECT_EQ(e.RangeCombo->currentText(), range);
            EXPECT_EQ(e.ResolutionCombo->currentIndex(), 1);
            EXPECT_EQ(e.loopcnttext[0]->currentText(), "1");
            EXPECT_EQ(e.ChannelCombo->count(), 16);
            EXPECT_TRUE(e.AutoTimeFrame[1]->isHidden());
            EXPECT_FALSE(e.ContinueButton->isHidden());
            EXPECT_TRUE(e.TriggerCombo->isEnabled());
            // Default limits: the upper one reads 1.0000 in V and the lower one 0.0000 in mV. The
            // second option (off) is checked, so the upper text box is disabled.
            EXPECT_EQ(e.Alarm_UpText[0]->text(), "1.0000");
            EXPECT_EQ(e.Alarm_UpUnit[0]->currentText(), " V");
            EXPECT_EQ(e.Alarm_DnText[0]->text(), "0.0000");
            EXPECT_EQ(e.Alarm_DnUnit[0]->currentText(), "mV");
            EXPECT_TRUE(e.Alarm_UpOption2[0]->isChecked());
            EXPECT_FALSE(e.Alarm_UpText[0]->isEnabled());
            e.TskCancelButton_Click();
        });
        // The click runs the editor modally, and the OnEditor script runs inside that run. After
        // Cancel the table stays empty and the project stays unmodified.
        List().AddTskButton_Click();
    }
    EXPECT_EQ(TotalTaskCount, 0);
    EXPECT_EQ(ProjectModified, FlagFalse);
}

// Counts how often the function list changes when a channel is chosen, to prove that one choice
// triggers one change and that choosing the same entry again resets nothing.
TEST_F(EditTskFrmTest, AChannelChoiceRunsTheChainOnceAndAnUnchangedChoiceKeepsTheLimits) {
    EditTskFrm& e = EditTskFrm::Instance();
    // The spy records each currentIndexChanged of the function list.
    QSignalSpy functionChanges(e.MeasCombo, &QComboBox::currentIndexChanged);
    // Channel index 12 offers only two functions, with DCI first. The range list and every kind's
    // limit units follow that choice, so kind 2's upper unit becomes mA.
    e.SelectIndex(e.ChannelCombo, 12);
    EXPECT_EQ(functionChanges.count(), 1);
    EXPECT_EQ(e.MeasCombo->count(), 2);
    EXPECT_EQ(e.MeasCombo->currentText(), "DCI");
    EXPECT_EQ(e.RangeCombo->currentText(), "20mA");
    EXPECT_EQ(e.Alarm_UpUnit[2]->currentText(), "mA");

    // A limit switched on and set for kind 1; it should survive the unchanged choices on the next
    // two lines.
    e.Alarm_UpOption1[1]->setChecked(true);
    e.Alarm_UpText[1]->setText("5");
    // Choosing the entries that are already chosen emits no change, so the count stays 1 and the
    // text 5 stays enabled.
    e.SelectIndex(e.ChannelCombo, 12);
    e.SelectIndex(e.MeasCombo, 0);
    EXPECT_EQ(functionChanges.count(), 1);
    EXPECT_EQ(e.Alarm_UpText[1]->text(), "5");
    EXPECT_TRUE(e.Alarm_UpText[1]->isEnabled());

    // Another channel selects its first function and resets every kind's limits.
    e.SelectIndex(e.ChannelCombo, 2);
    // A different channel makes the second change and puts the limits back to 1, with the off
    // option checked.
    EXPECT_EQ(functionChanges.count(), 2);
    EXPECT_EQ(e.MeasCombo->currentText(), "DCV");
    EXPECT_EQ(e.Alarm_UpText[1]->text(), "1");
    EXPECT_TRUE(e.Alarm_UpOption2[1]->isChecked());

    // DIODE leaves one range and disables the range list and kind 0's alarm frame. Its units fall
    // back to V.
    e.SelectIndex(e.MeasCombo, 4);  // DIODE
    EXPECT_FALSE(e.RangeCombo->isEnabled());
    EXPECT_EQ(e.RangeCombo->count(), 1);
    EXPECT_FALSE(e.AlarmFrame[0]->isEnabled());
    EXPECT_EQ(e.Alarm_DnUnit[3]->currentText(), " V");
    EXPECT_TRUE(e.F_Limit_Calibrate());
}

// The sample count box clamps what is entered: 150 becomes 100 and -5 becomes 5. The Timer trigger
// shows that kind's advanced frame and hides the Auto one.
TEST_F(EditTskFrmTest, TheSampleCountBoxAndTheKindFramesFollowWhatIsChosen) {
    EditTskFrm& e = EditTskFrm::Instance();
    e.loopcnttext[2]->setEditText("150");
    EXPECT_EQ(e.loopcnttext[2]->currentText(), "100");
    e.loopcnttext[2]->setEditText("-5");
    EXPECT_EQ(e.loopcnttext[2]->currentText(), "5");
    e.SelectIndex(e.TriggerCombo, KindTimer);
    EXPECT_FALSE(e.AdvancedFrame[3]->isHidden());
    EXPECT_TRUE(e.AdvancedFrame[0]->isHidden());
    // The group spinner displays 700 plus the value it holds. A displayed 703 is stored as GroupNo
    // 3, as the next test checks.
    EXPECT_EQ(EditTskFrm::SpinnerValue(e.GroupNumList[1]), 0);
    EXPECT_EQ(e.GroupNumList[1]->text(), "700");
    // The hour spinner stops at 8.
    EXPECT_EQ(e.HourList[0]->maximum(), 8);
}

// Adds through the editor. The first field is the channel list index: index 4 stores channel 5 and
// index 0 stores channel 1.
TEST_F(EditTskFrmTest, AddedTasksGoToTheirKindsTabWithTheListSelectingThem) {
    AddThroughEditor({0, 0, KindAuto, "3", 5});
    // Success goes to the message pane in blue and marks the project modified.
    EXPECT_EQ(TopLine(), "Add task item successfully !");
    EXPECT_EQ(Pane().Colour(), taskfixtures::Blue);
    EXPECT_EQ(ProjectModified, FlagTrue);

    AddThroughEditor({4, 2, KindManual, "2", 0},
                     [](EditTskFrm& e) { e.GroupNumList[1]->setValue(703); });
    // Adding a Manual task switches the list to the Manual tab and selects the new row, whose
    // caption is Item300.
    EXPECT_EQ(CurrentKind, KindManual);
    EXPECT_EQ(List().TaskTabStrip->currentIndex(), KindManual);
    EXPECT_FALSE(List().ListFrame[KindManual]->isHidden());
    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_EQ(SelectedItemCaption, "Item300");

    const TaskRecord& manual = Tasks[KindManual][0];
    EXPECT_EQ(manual.Channel, 5);
    EXPECT_EQ(manual.MeasFunc, Func2WR);
    EXPECT_EQ(manual.Params.SampleCount, 2);
    EXPECT_EQ(manual.Params.GroupNo, 3);
    EXPECT_EQ(manual.Enabled, FlagTrue);
    EXPECT_EQ(Tasks[KindAuto][0].Params.SampleInterval, 5);
    EXPECT_EQ(List().RowText(KindManual, 1), "Item300");
    // Column 5 of the Manual list shows the group as Gp703.
    EXPECT_EQ(List().TaskListView[KindManual]->topLevelItem(0)->text(5), "Gp703");
}

// Limits are checked against the function's span before anything is stored. Values are entered in
// a chosen unit and stored in the base unit.
TEST_F(EditTskFrmTest, LimitsAreCheckedBeforeStoringAndKeptInBaseUnits) {
    testenv::Ui().expectBox("DCV Limit is -1200V to 1200V");
    OnEditor([](EditTskFrm& e) {
        Enter(e, {0, 0, KindExt});
        e.Alarm_UpOption1[2]->setChecked(true);
        // 1201 in unit index 1 (V) is outside the DCV span, so Done shows the box and stores
        // nothing.
        e.Alarm_UpText[2]->setText("1201");
        e.SelectIndex(e.Alarm_UpUnit[2], 1);
        e.TskDoneButton_Click();
        // A refused Done leaves the dialog running, so the script carries on and enters sound
        // values.
        EXPECT_EQ(TotalTaskCount, 0);
        // 500 in unit index 0 (mV) is stored as 0.5. A lower limit of -0.25 V is stored as -0.25.
        e.Alarm_UpText[2]->setText("500");
        e.SelectIndex(e.Alarm_UpUnit[2], 0);
        e.Alarm_DnOption1[2]->setChecked(true);
        e.Alarm_DnText[2]->setText("-0.25");
        e.SelectIndex(e.Alarm_DnUnit[2], 1);
        e.TskDoneButton_Click();
    });
    List().AddTskButton_Click();
    ASSERT_EQ(TaskCount[KindExt], 1);
    const TaskParams& p = Tasks[KindExt][0].Params;
    EXPECT_EQ(p.UpLimitOn, 1);
    EXPECT_FLOAT_EQ(p.UpLimit, 0.5f);
    EXPECT_EQ(p.DnLimitOn, 1);
    EXPECT_FLOAT_EQ(p.DnLimit, -0.25f);
}

// Three boxes are expected in the order shown. The script reaches them through a zero count,
// repeated Continue clicks and a start time that does not move forward.
TEST_F(EditTskFrmTest, RefusedSavesStoreNothingAndLeaveTheProjectUnchanged) {
    testenv::Ui().expectBox("Sample dot must more then 0");
    testenv::Ui().expectBox("A timing trigger task will be skipped");
    testenv::Ui().expectBox(
        "Add failed，the start time of last task must be later then the former one!");
    OnEditor([](EditTskFrm& e) {
        // A count of "0" is refused, and the project stays unmodified.
        Enter(e, {0, 0, KindTimer, "0"});
        e.TskDoneButton_Click();
        EXPECT_EQ(ProjectModified, FlagFalse);
        e.loopcnttext[3]->setEditText("4");
        // With count 4, Continue stores a Timer task and keeps the dialog open for the next one.
        e.ContinueButton_Click();
        EXPECT_EQ(TaskCount[KindTimer], 1);
        // A second Continue at the same start time stores nothing, because each Timer start must
        // be later than the one before.
        e.ContinueButton_Click();
        EXPECT_EQ(TaskCount[KindTimer], 1);
        // Moving the time 60 s forward lets Done store the second task.
        e.TimerTimeDTPicker->setTime(e.TimerTimeDTPicker->time().addSecs(60));
        e.TskDoneButton_Click();
    });
    List().AddTskButton_Click();
    ASSERT_EQ(TaskCount[KindTimer], 2);
    EXPECT_EQ(Tasks[KindTimer][1].Params.StartTime, Tasks[KindTimer][0].Params.StartTime + 60);
    // The first task's start is the present second, which the picker offered. Its group is 0.
    EXPECT_EQ(Tasks[KindTimer][0].Params.StartTime, PresentSeconds());
    EXPECT_EQ(Tasks[KindTimer][0].Params.GroupNo, 0);
    const auto& boxes = testenv::Ui().boxes();
    EXPECT_EQ(boxes[0].title, "Notice");
    EXPECT_EQ(boxes[0].icon, Icon::Critical);
    EXPECT_EQ(boxes[1].title, "Info");
    EXPECT_EQ(boxes[2].title, "Warnning");
}

// The refusal offers Cancel, Try Again and Continue with Try Again first in focus, in both
// languages; whichever the user answers, nothing is stored and the editor stays open.
TEST_F(EditTskFrmTest, ASampleCountOfNoneOffersCancelTryAgainAndContinueAndStoresNothing) {
    // One pass per case: the language, the refusal text and title in that language, and the answer
    // the scripted box returns.
    const struct {
        std::uint8_t language;
        const char* text;
        const char* title;
        Answer answer;
    } cases[] = {{1, "Sample dot must more then 0", "Notice", Answer::Cancel},
                 {1, "Sample dot must more then 0", "Notice", Answer::TryAgain},
                 {0, "采样次数必须大于0", "注意", Answer::Continue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LanguageIndex = c.language;
        // reset clears the recorded boxes so that the size check below sees only this pass's box.
        testenv::Ui().reset();
        testenv::Ui().expectBox(QString::fromUtf8(c.text), c.answer);
        OnEditor([](EditTskFrm& e) {
            // The dialog is shown so that isVisible proves the refusal leaves it up whatever the
            // answer.
            e.show();
            Enter(e, {0, 0, KindManual, "0"});
            e.TskDoneButton_Click();
            EXPECT_TRUE(e.isVisible());
            e.TskCancelButton_Click();
        });
        List().AddTskButton_Click();
        ASSERT_EQ(testenv::Ui().boxes().size(), 1u);
        const auto& box = testenv::Ui().boxes().front();
        EXPECT_EQ(box.title, QString::fromUtf8(c.title));
        EXPECT_EQ(box.icon, Icon::Critical);
        // The box offers Cancel, Try Again and Continue, and the focus is on the second of them,
        // Try Again.
        EXPECT_EQ(box.buttons, platform::ui::Buttons::CancelTryAgainContinue);
        EXPECT_EQ(box.focus, platform::ui::DefaultButton::Second);
        EXPECT_EQ(TotalTaskCount, 0);
        EXPECT_EQ(ProjectModified, FlagFalse);
    }
}

// The table is filled directly to one below MaxTaskCount, and the editor adds the last task.
TEST_F(EditTskFrmTest, AFullTableRefusesTheAddInRedButCountsAsAChange) {
    for (int i = 0; i < MaxTaskCount - 1; ++i)
        ASSERT_EQ(AddTask(KindManual, TaskEntry{}), TableResult::Done);
    AddThroughEditor({0, 0, KindAuto});
    EXPECT_EQ(TotalTaskCount, MaxTaskCount);
    // The flag is cleared so the check at the end proves that the refused add sets it again.
    ProjectModified = FlagFalse;
    testenv::Ui().expectBox("Max number of Items!");
    OnEditor([](EditTskFrm& e) {
        // Done on a full table shows an information box. The count stays at the maximum and the
        // pane line turns red.
        e.TskDoneButton_Click();
        EXPECT_EQ(TotalTaskCount, MaxTaskCount);
        e.TskCancelButton_Click();
    });
    List().AddTskButton_Click();
    EXPECT_EQ(TopLine(), "MaxItemNum！");
    EXPECT_EQ(Pane().Colour(), taskfixtures::Red);
    EXPECT_EQ(ProjectModified, FlagTrue);
    EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Information);
}

// Edit loads every stored field into the dialog, and Done writes back only what changed.
TEST_F(EditTskFrmTest, EditShowsTheStoredTaskAndStoresItWithDone) {
    // The first task is added with an interval of 3725 s.
    AddThroughEditor({4, 0, KindAuto, "10", 3725});
    AddThroughEditor({0, 0, KindAuto, "7"});
    TaskRecord& second = Tasks[KindAuto][1];
    // 3725 s = 1 h 2 min 5 s. A start of 86400 + 3661 is day 1 after 1980-01-01, at 01:01:01.
    second.Params.LastInterval = 3725;
    second.Params.StartTime = 86400 + 3661;
    second.Params.UpLimitOn = 1;
    second.Params.UpLimit = 0.5f;
    second.Params.DnLimit = 2;
    List().TaskListView_ItemClick(KindAuto, 2);

    OnEditor([](EditTskFrm& e) {
        EXPECT_EQ(e.windowTitle(), "Edit Item201");
        EXPECT_TRUE(e.ContinueButton->isHidden());
        EXPECT_FALSE(e.TriggerCombo->isEnabled());
        EXPECT_FALSE(e.AutoTimeFrame[1]->isHidden());
        EXPECT_EQ(e.HourList[4]->value(), 1);
        EXPECT_EQ(e.MinuteList[4]->value(), 2);
        EXPECT_EQ(e.SecondList[4]->value(), 5);
        // Day 0 of the start is 1980-01-01, so one day on gives the second of January.
        EXPECT_EQ(e.AutoDayDTPicker->date(), QDate(1980, 1, 2));
        EXPECT_EQ(e.AutoTimeDTPicker->time(), QTime(1, 1, 1));
        EXPECT_EQ(e.loopcnttext[0]->currentText(), "7");
        EXPECT_TRUE(e.Alarm_UpOption1[0]->isChecked());
        EXPECT_EQ(e.Alarm_UpUnit[0]->currentText(), "mV");
        // An upper limit of 0.5 V is shown in mV with a leading space. A lower limit of 2 with the
        // off option is still shown, in V.
        EXPECT_EQ(e.Alarm_UpText[0]->text(), " 500");
        EXPECT_TRUE(e.Alarm_DnOption2[0]->isChecked());
        EXPECT_EQ(e.Alarm_DnUnit[0]->currentText(), " V");
        EXPECT_EQ(e.Alarm_DnText[0]->text(), " 2");
        e.loopcnttext[0]->setEditText("9");
        e.TskDoneButton_Click();
    });
    List().EditTskButton_Click();
    // Only the count changed; the upper limit comes back unchanged as 0.5.
    EXPECT_EQ(second.Params.SampleCount, 9);
    EXPECT_EQ(second.Params.UpLimit, 0.5f);
    EXPECT_EQ(TopLine(), "Edit task item successfully!");
    // The selection stays on the edited row.
    EXPECT_EQ(SelectedIndex, 2);
}

// Values a project file may hold that the dialog cannot show are brought into its lists, and
// storing the task again writes sound values.
TEST_F(EditTskFrmTest, UnsoundStoredValuesAreBroughtIntoTheDialogsLists) {
    // State written straight into the table: one Auto task and one Manual task, whose values lie
    // outside what the dialog's lists hold.
    TaskCount = {1, 1, 0, 0, 0};
    TotalTaskCount = 2;
    Tasks[KindAuto][0] = {FlagTrue, 0, 3, FuncDIODE, 0, 1, KindAuto, {}, StateWaiting};
    // The Auto params in order: count 1, interval 5, start -100, last interval 0, group 0, both
    // limits on, upper 2.0, lower 1.0.
    Tasks[KindAuto][0].Params = {1, 5, -100, 0, 0, 1, 1, 2.0f, 1.0f};
    Tasks[KindManual][0] = {FlagTrue, 0, 17, FuncDCV, 9, 7, KindManual, {}, StateWaiting};
    // Manual task: count 20, an interval of 40000 s, group 20. Its channel, 17, is past the list's
    // 16.
    Tasks[KindManual][0].Params = {20, 40000, 0, 0, 20, 0, 0, 0, 0};
    List().RefreshTaskListView(KindAuto);
    List().RefreshTaskListView(KindManual);

    List().TaskListView_ItemClick(KindAuto, 1);
    OnEditor([](EditTskFrm& e) {
        EXPECT_EQ(e.MeasCombo->currentText(), "DIODE");
        EXPECT_TRUE(e.Alarm_UpOption1[0]->isChecked());
        EXPECT_TRUE(e.Alarm_DnOption1[0]->isChecked());
        // A start before 1980-01-01 is shown as that first day and stored back as 0.
        EXPECT_EQ(e.AutoDayDTPicker->date(), QDate(1980, 1, 1));
        e.TskDoneButton_Click();
    });
    List().EditTskButton_Click();
    EXPECT_EQ(Tasks[KindAuto][0].Params.UpLimitOn, 1);
    EXPECT_EQ(Tasks[KindAuto][0].Params.DnLimitOn, 1);
    EXPECT_EQ(Tasks[KindAuto][0].Params.UpLimit, 2.0f);
    EXPECT_EQ(Tasks[KindAuto][0].Params.StartTime, 0);

    List().TaskListView_ItemClick(KindManual, 1);
    OnEditor([](EditTskFrm& e) {
        // Channel 17 is shown as the last entry, CH816, and group 20 as 715, that is the highest
        // group, 15.
        EXPECT_EQ(e.ChannelCombo->currentText(), "CH816");
        EXPECT_EQ(e.GroupNumList[1]->text(), "715");
        EXPECT_EQ(e.loopcnttext[1]->currentText(), "20");
        // 40000 s is more than the hour spinner's 8 allow, so the interval comes back as 8:59:59,
        // which is 32399 s.
        EXPECT_EQ(e.HourList[1]->value(), 8);
        e.TskDoneButton_Click();
    });
    List().EditTskButton_Click();
    const TaskRecord& manual = Tasks[KindManual][0];
    EXPECT_EQ(manual.Channel, 16);
    // Storing again writes channel 16, that channel's function DCI, group 15 and a range within 0
    // to 5.
    EXPECT_EQ(manual.MeasFunc, FuncDCI);
    EXPECT_EQ(manual.Params.GroupNo, 15);
    EXPECT_EQ(manual.Params.SampleInterval, 8 * 3600 + 59 * 60 + 59);
    EXPECT_GE(manual.Range, 0);
    EXPECT_LT(manual.Range, 6);
}

// A task read from a file keeps its limits through an edit that changes nothing, whatever its
// function: also DIODE, whose limits the dialog shows but does not set, and whose readings are
// checked against them all the same. The dialog stays loaded from one edit to the next.
TEST_F(EditTskFrmTest, AnUnchangedEditKeepsTheLimitsOfEveryFunction) {
    // Each case gives the channel, the function code, the kind, the limit flags and values, and
    // the upper limit's text and unit as the dialog should show them.
    struct Case {
        const char* function;
        std::int16_t channel;
        std::int16_t code;
        std::int16_t kind;
        std::uint8_t upOn, dnOn;
        float up, dn;
        const char* upText;  // as the dialog shows it, with its unit
        const char* upUnit;
    };
    const Case cases[] = {
        {"DIODE", 1, FuncDIODE, KindAuto, 1, 0, 1.0f, 0.25f, " 1", " V"},
        {"DIODE both", 12, FuncDIODE, KindManual, 1, 1, 0.7f, 0.3f, " .7", " V"},
        {"DCV", 2, FuncDCV, KindManual, 1, 1, 1.5f, -0.25f, " 1.5", " V"},
        {"ACV", 3, FuncACV, KindExt, 1, 1, 250.0f, 0.5f, " 250", " V"},
        {"2WR", 4, Func2WR, KindTimer, 1, 1, 1500.0f, 100.0f, " 1.5", "Kohm"},
        {"CAP", 5, FuncCAP, KindAuto, 0, 1, 1e-7f, 5e-13f, " 100", "nF"},
        {"DCI", 13, FuncDCI, KindManual, 1, 1, 0.5f, -2.0f, " 500", "mA"},
        {"ACI", 16, FuncACI, KindExt, 1, 1, 1.25f, 0.01f, " 1.25", " A"},
        {"DIODE again", 3, FuncDIODE, KindExt, 0, 1, 2.0f, 0.5f, " 2", " V"},
    };
    // The window and list are shown so that real mouse clicks reach the buttons.
    window->resize(1000, 700);
    window->show();
    window->ShowChild(&List(), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // All counts are cleared, so each case works on a table holding just the one task at index
        // 0 of its kind.
        TaskCount.fill(0);
        TaskRecord& task = Tasks[c.kind][0];
        task = {FlagTrue, 0, c.channel, c.code, 0, 1, c.kind, {}, StateWaiting};
        task.Params.SampleCount = 2;
        task.Params.StartTime = 1000;
        task.Params.UpLimitOn = c.upOn;
        task.Params.DnLimitOn = c.dnOn;
        task.Params.UpLimit = c.up;
        task.Params.DnLimit = c.dn;
        TaskCount[c.kind] = 1;
        TotalTaskCount = 1;
        // A whole copy of the record is kept, so that the comparison after Done covers every
        // field, limits included.
        const TaskRecord before = task;
        List().ShowKind(c.kind);
        List().RefreshTaskListView(c.kind);
        List().TaskListView_ItemClick(c.kind, 1);

        // The editor's real exec runs this script. The radio states are checked at the case's kind
        // index, and the dialog then closes with a mouse click on Done.
        testenv::ExpectModalRun([&c](QDialog& dialog) {
            auto& e = static_cast<EditTskFrm&>(dialog);
            const int k = c.kind;
            EXPECT_EQ(e.Alarm_UpOption1[k]->isChecked(), c.upOn == 1);
            EXPECT_EQ(e.Alarm_UpOption2[k]->isChecked(), c.upOn != 1);
            EXPECT_EQ(e.Alarm_DnOption1[k]->isChecked(), c.dnOn == 1);
            // The shown text scales the value into the unit: 1500 ohm reads " 1.5" Kohm, 1e-7 F
            // reads " 100" nF and 0.7 V reads " .7".
            EXPECT_EQ(e.Alarm_UpText[k]->text(), c.upText);
            EXPECT_EQ(e.Alarm_UpUnit[k]->currentText(), c.upUnit);
            QTest::mouseClick(e.TskDoneButton, Qt::LeftButton);
        });
        QTest::mouseClick(List().EditTskButton, Qt::LeftButton);
        EXPECT_EQ(TopLine(), "Edit task item successfully!");
        EXPECT_EQ(task, before);
    }
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// Three Timer tasks start at 1000, 2000 and 3000 s, and the middle one is edited.
TEST_F(EditTskFrmTest, EditingATimerTaskKeepsItBetweenItsNeighbours) {
    for (std::int32_t start : {1000, 2000, 3000}) {
        TaskEntry entry;
        entry.Channel = 1;
        entry.Params.SampleCount = 1;
        entry.Params.StartTime = start;
        ASSERT_EQ(AddTask(KindTimer, entry), TableResult::Done);
    }
    List().ShowKind(KindTimer);
    List().RefreshTaskListView(KindTimer);
    List().TaskListView_ItemClick(KindTimer, 2);
    testenv::Ui().expectBox("the start time of this task must be later then the former one");
    testenv::Ui().expectBox("the start time of this task must be early then the next one");
    OnEditor([](EditTskFrm& e) {
        // 00:00 (0 s) is not later than the previous 1000, so it is refused.
        e.TimerTimeDTPicker->setTime(QTime(0, 0, 0));
        e.TskDoneButton_Click();
        // 00:50 (3000 s) is not earlier than the next start of 3000, so it is refused too; the
        // order must be strict.
        e.TimerTimeDTPicker->setTime(QTime(0, 50, 0));
        e.TskDoneButton_Click();
        // 00:40 (2400 s) lies between its neighbours and is stored.
        e.TimerTimeDTPicker->setTime(QTime(0, 40, 0));
        e.TskDoneButton_Click();
    });
    List().EditTskButton_Click();
    EXPECT_EQ(Tasks[KindTimer][1].Params.StartTime, 2400);
}

// Unloading clears EditFormInitialized and Loaded. The next Instance fills its lists once: 16
// channels and 6 count entries, not doubled.
TEST_F(EditTskFrmTest, ClosingTheDialogsWindowUnloadsItAndTheNextLoadFillsItsListsOnce) {
    EditTskFrm::Instance();
    EXPECT_EQ(EditFormInitialized, FlagTrue);
    EditTskFrm::Unload();
    EXPECT_EQ(EditFormInitialized, FlagFalse);
    EXPECT_EQ(EditTskFrm::Loaded(), nullptr);
    EditTskFrm& again = EditTskFrm::Instance();
    EXPECT_EQ(again.ChannelCombo->count(), 16);
    EXPECT_EQ(again.loopcnttext[1]->count(), 6);
}

// Captions follow LanguageIndex when SetEditTskFrmCaptions runs.
TEST_F(EditTskFrmTest, CaptionsComeInBothLanguages) {
    EditTskFrm& e = EditTskFrm::Instance();
    EXPECT_EQ(e.Function_Label[0]->text(), "Channel No");
    EXPECT_EQ(e.TskDoneButton->text(), "Done");
    LanguageIndex = 0;
    SetEditTskFrmCaptions();
    EXPECT_EQ(e.LastIntervalLabel->text(), "项目间隔");
    EXPECT_EQ(e.TskDoneButton->text(), "完成");
    // Index 7 gives the same caption as index 0.
    LanguageIndex = 7;
    SetEditTskFrmCaptions();
    EXPECT_EQ(e.TskDoneButton->text(), "完成");
}

// The editor is loaded once and hidden between its modal runs, whichever command shows it, so each
// opening finds what the last one left; only its window's close box unloads it.
TEST_F(EditTskFrmTest, TheEditorStaysLoadedBetweenOpeningsUntilItsWindowIsClosed) {
    // The window is shown so that button and key events go through the real widgets.
    window->resize(1000, 700);
    window->show();
    window->ShowChild(&List(), true);
    // The QPointer becomes null once the editor is deleted, so a later check can tell an unloaded
    // editor from a hidden one.
    QPointer<EditTskFrm> editor;
    // Scripts one modal run. It remembers the first editor it meets, checks that every later run
    // gets the same object, and after the click counts the editors, which is 1 unless a run
    // unloads it.
    const auto run = [&](QPushButton* command, std::function<void(EditTskFrm&)> act,
                         int editorsAfter = 1) {
        testenv::ExpectModalRun([&editor, act](QDialog& dialog) {
            auto& e = static_cast<EditTskFrm&>(dialog);
            if (!editor) editor = &e;
            EXPECT_EQ(&e, editor.data());
            act(e);
        });
        QTest::mouseClick(command, Qt::LeftButton);
        EXPECT_EQ(Editors(), editorsAfter);
    };
    const auto cancel = [](EditTskFrm& e) { QTest::mouseClick(e.TskCancelButton, Qt::LeftButton); };

    run(List().AddTskButton, [&](EditTskFrm& e) {
        // Count 7, one step up on the minutes, upper limit on at 5, then Cancel. The next Add
        // should find all of these still set.
        TypeInto(e.loopcnttext[0]->lineEdit(), "7");
        e.MinuteList[0]->setFocus();
        QTest::keyClick(e.MinuteList[0], Qt::Key_Up);
        QTest::mouseClick(e.Alarm_UpOption1[0], Qt::LeftButton);
        TypeInto(e.Alarm_UpText[0], "5");
        cancel(e);
    });
    ASSERT_TRUE(editor);
    EXPECT_EQ(EditTskFrm::Loaded(), editor.data());
    EXPECT_TRUE(editor->isHidden());

    // Cancel, then Add: the count, interval and limit of the last use are still there.
    run(List().AddTskButton, [](EditTskFrm& e) {
        EXPECT_EQ(e.loopcnttext[0]->currentText(), "7");
        EXPECT_EQ(e.MinuteList[0]->value(), 1);
        EXPECT_TRUE(e.Alarm_UpOption1[0]->isChecked());
        EXPECT_EQ(e.Alarm_UpText[0]->text(), "5");
        QTest::mouseClick(e.TskDoneButton, Qt::LeftButton);
    });
    ASSERT_EQ(TaskCount[KindAuto], 1);
    EXPECT_EQ(Tasks[KindAuto][0].Params.SampleCount, 7);
    // One step up from zero minutes gives 60 s.
    EXPECT_EQ(Tasks[KindAuto][0].Params.SampleInterval, 60);
    EXPECT_EQ(Tasks[KindAuto][0].Params.UpLimit, 5.0f);

    // A language switch while it is hidden reaches it.
    LanguageIndex = 0;
    ApplyLanguageToAllForms();
    EXPECT_EQ(editor->TskDoneButton->text(), "完成");

    // A double click on the row, Insert and Edit show the same dialog.
    QTreeWidget* list = List().TaskListView[KindAuto];
    // A double click on the row opens Edit with the Chinese title. Escape closes it without
    // unloading, so one editor remains.
    testenv::ExpectModalRun([&](QDialog& dialog) {
        EXPECT_EQ(&dialog, editor.data());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("编辑 Item200"));
        EXPECT_EQ(static_cast<EditTskFrm&>(dialog).TskDoneButton->text(), "完成");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    testenv::DoubleClick(list->viewport(),
                         QPoint(list->viewport()->width() / 2,
                                list->visualItemRect(list->topLevelItem(0)).center().y()));
    EXPECT_EQ(Editors(), 1);
    run(List().InsertTskButton, [&](EditTskFrm& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("插入项目"));
        cancel(e);
    });
    // Closing the dialog's window deletes it, so no editor widget remains and the flag is cleared.
    run(
        List().EditTskButton, [](EditTskFrm& e) { e.close(); }, 0);
    EXPECT_EQ(EditTskFrm::Loaded(), nullptr);
    EXPECT_EQ(EditFormInitialized, FlagFalse);

    // The next opening loads it afresh.
    editor.clear();
    // A fresh load shows the defaults again, but keeps Chinese captions, since LanguageIndex is
    // still 0.
    run(List().AddTskButton, [](EditTskFrm& e) {
        EXPECT_EQ(e.loopcnttext[0]->currentText(), "1");
        EXPECT_TRUE(e.Alarm_UpOption2[0]->isChecked());
        EXPECT_EQ(e.TskDoneButton->text(), "完成");
        QTest::mouseClick(e.TskCancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(TaskCount[KindAuto], 1);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// A limit box keeps only the digits, signs and one point of what is typed; every other key moves
// the cursor or the focus, deletes, reaches the clipboard or closes the dialog as in any box.
TEST_F(EditTskFrmTest, TheLimitBoxesFilterOnlyTypedCharacters) {
    // The list window is shown so that real key and mouse events reach the limit box.
    window->resize(1000, 700);
    window->show();
    window->ShowChild(&List(), true);
    testenv::ExpectModalRun([](QDialog& dialog) {
        auto& e = static_cast<EditTskFrm&>(dialog);
        QLineEdit* up = e.Alarm_UpText[0];
        QTest::mouseClick(e.Alarm_UpOption1[0], Qt::LeftButton);
        up->setFocus();
        QTest::keyClick(up, Qt::Key_A, Qt::ControlModifier);
        // The x, the second point and the space are dropped: "12x.3.4 " becomes "12.34".
        QTest::keyClicks(up, "12x.3.4 ");
        EXPECT_EQ(up->text(), "12.34");
        // From the end: two steps left put the cursor before 3. Delete removes the 3, Backspace
        // the point, and Home then Delete the 1, which leaves "24".
        QTest::keyClick(up, Qt::Key_Left);
        QTest::keyClick(up, Qt::Key_Left);
        QTest::keyClick(up, Qt::Key_Delete);
        QTest::keyClick(up, Qt::Key_Backspace);
        QTest::keyClick(up, Qt::Key_Home);
        QTest::keyClick(up, Qt::Key_Delete);
        EXPECT_EQ(up->text(), "24");

        // Copy all, then paste at the end: "2424". Cut all empties the box, and pasting brings
        // "2424" back.
        QTest::keyClick(up, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(up, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(up, Qt::Key_End);
        QTest::keyClick(up, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(up->text(), "2424");
        QTest::keyClick(up, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(up, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(up->text(), "");
        QTest::keyClick(up, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(up->text(), "2424");

        // Tab leaves the box and Shift+Tab returns to it. Escape then closes the dialog as Cancel
        // would.
        QTest::keyClick(up, Qt::Key_Tab);
        EXPECT_FALSE(up->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(up->hasFocus());
        QTest::keyClick(up, Qt::Key_Escape);
    });
    List().AddTskButton_Click();
    // Nothing is stored, and the editor stays loaded, only hidden.
    EXPECT_EQ(TotalTaskCount, 0);
    ASSERT_NE(EditTskFrm::Loaded(), nullptr);
    EXPECT_TRUE(EditTskFrm::Loaded()->isHidden());
}

}  // namespace
