// A scan project made through the task list and the editor alone, saved, opened again and run on
// the simulated QT7700: every task's results reach the text list.

#include "logger/app/MainModule.h"
#include "logger/core/ProjectFile.h"
#include "logger/core/SampleRing.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/views/TextFrm.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/RealUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <map>

namespace {

class TasksE2e : public runfixtures::RunWindowTest {
protected:
    BaseFrm& TaskList() { return *BaseFrm::Loaded(); }
    TextFrm& Readings() { return *window->textFrm(); }

    // The editor's next showing runs work, then Done.
    void WithEditor(std::function<void(EditTskFrm&)> work) {
        testenv::Ui().expectModal([work](QDialog& dialog) {
            auto& e = static_cast<EditTskFrm&>(dialog);
            work(e);
            e.TskDoneButton_Click();
            return 0;
        });
    }

    static void Choose(EditTskFrm& e, int kind, int channel, int function, const char* count) {
        e.SelectIndex(e.TriggerCombo, kind);
        e.SelectIndex(e.ChannelCombo, channel);
        e.SelectIndex(e.MeasCombo, function);
        e.loopcnttext[kind]->setEditText(count);
        e.SecondList[kind]->setValue(1);
    }

    // What opening the project file does with the task table and the lists.
    void OpenProject(const QString& path) {
        InitGlobalDefaults();
        ASSERT_TRUE(LoadProjectFile(path));
        InitProjectWindows();
        ASSERT_TRUE(LoadProjectFile(path));
        for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind)
            TaskList().RefreshTaskListView(kind);
        CurrentKind = KindAuto;
        SelectedIndex = 1;
        TaskList().TaskListView_ItemClick(KindAuto, 1);
    }

    void TickUntil(std::function<bool()> done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            Tick();
    }
};

TEST_F(TasksE2e, AScanProjectMadeInTheTaskListIsSavedReopenedAndRun) {
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    ScanRunConfig.AutoEndMode = ScanEndAfterLoops;
    ScanRunConfig.AutoLoopCount = 2;
    ScanRunConfig.TableLoopInterval = 1;

    // Auto: DCV on CH801 with both limits on; a second Auto task added with Continue.
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& e = static_cast<EditTskFrm&>(dialog);
        Choose(e, KindAuto, 0, 0, "3");
        e.Alarm_UpOption1[0]->setChecked(true);
        e.Alarm_UpText[0]->setText("100");
        e.SelectIndex(e.Alarm_UpUnit[0], 0);
        e.Alarm_DnOption1[0]->setChecked(true);
        e.Alarm_DnText[0]->setText("-100");
        e.SelectIndex(e.Alarm_DnUnit[0], 0);
        e.ContinueButton_Click();
        Choose(e, KindAuto, 1, 3, "2");  // CAP on CH802
        e.TskDoneButton_Click();
        return 0;
    });
    TaskList().AddTskButton_Click();
    WithEditor([](EditTskFrm& e) { Choose(e, KindManual, 2, 2, "2"); });  // 2WR
    TaskList().AddTskButton_Click();
    WithEditor([](EditTskFrm& e) { Choose(e, KindExt, 12, 0, "2"); });  // DCI on CH813
    TaskList().AddTskButton_Click();
    testenv::Ui().expectBox("A timing trigger task will be skipped");
    WithEditor([](EditTskFrm& e) {
        Choose(e, KindTimer, 4, 1, "2");  // ACV
        const std::int32_t start = PresentSeconds() + 6;
        e.TimerDayDTPicker->setDate(QDate(1980, 1, 1).addDays(start / 86400));
        e.TimerTimeDTPicker->setTime(QTime(0, 0).addSecs(start % 86400));
    });
    TaskList().AddTskButton_Click();

    // The first Auto task moved behind the second and back again.
    TaskList().TaskListView_ItemClick(KindAuto, 1);
    TaskList().updownbutton_Click(1);
    TaskList().updownbutton_Click(0);
    ASSERT_EQ(TaskCount, (TaskCountTable{2, 1, 1, 1, 0}));
    ASSERT_EQ(ProjectModified, FlagTrue);
    EXPECT_EQ(Tasks[KindAuto][0].Params.UpLimitOn, 1);
    EXPECT_FLOAT_EQ(Tasks[KindAuto][0].Params.UpLimit, 0.1f);

    const QString path = QDir(testenv::TempFolder()).filePath("made by hand.mpj");
    ASSERT_TRUE(SaveProjectFile(path));
    const TaskTable made = Tasks;
    const TaskCountTable counts = TaskCount;
    Tasks = {};
    OpenProject(path);
    ASSERT_EQ(TaskCount, counts);
    for (int kind = 0; kind < UsedTaskKinds; ++kind)
        for (int row = 0; row < TaskCount[kind]; ++row)
            EXPECT_EQ(Tasks[kind][row], made[kind][row]) << kind << " " << row;
    EXPECT_EQ(TaskList().RowText(KindTimer, 1), "Item500");

    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    ASSERT_EQ(Readings().RowCount(), 5);
    for (int i = 0; i < 10; ++i)
        Tick();
    Click("Single");
    runs->externalTrigger(platform::meter::TriggerEdge::Falling);
    // Auto: two loops of 3 + 2; Manual, Ext and Timer: 2 each.
    TickUntil([] { return SampleRingCount >= 16; }, 400);
    ASSERT_EQ(SampleRingCount, 16);

    std::map<int, int> perItem;
    for (std::int32_t i = 0; i < SampleRingCount; ++i)
        ++perItem[SampleRing[i].ItemCode];
    EXPECT_EQ(perItem, (std::map<int, int>{{200, 6}, {201, 4}, {300, 2}, {400, 2}, {500, 2}}));
    const char* totals[] = {" 6", " 4", " 2", " 2", " 2"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(Readings().Cell(row, ScanTotalColumn), totals[row - 1]) << row;
        EXPECT_FALSE(Readings().Cell(row, ScanValueColumn).isEmpty()) << row;
    }
    EXPECT_EQ(Readings().Cell(1, 0), "Item200");
    // Only the first task has limits: its readings are checked, the others are not.
    EXPECT_FALSE(Readings().Cell(1, ScanLimitColumn).isEmpty());
    EXPECT_TRUE(Readings().Cell(2, ScanLimitColumn).isEmpty());
    Click("Stop");
    EXPECT_FALSE(AcquisitionRunning);
}

// A DIODE task read from a file with its upper limit of 1 V on: an edit through the list's Edit
// button and the editor's Done, with nothing changed, keeps the limit, so the first reading of
// CH801 (1.1 V on the simulated meter) is over it.
TEST_F(TasksE2e, ADiodeTasksLimitOutlastsAnUnchangedEditAndChecksItsReadings) {
    ScanProject();
    AddTask(KindAuto, 1, FuncDIODE, 0, 1);
    Tasks[KindAuto][0].Params.UpLimitOn = 1;
    Tasks[KindAuto][0].Params.UpLimit = 1.0f;
    ScanRunConfig.AutoLoopCount = 1;
    const QString path = QDir(testenv::TempFolder()).filePath("diode.mpj");
    ASSERT_TRUE(SaveProjectFile(path));
    const TaskRecord saved = Tasks[KindAuto][0];
    Tasks = {};
    OpenProject(path);
    ASSERT_EQ(Tasks[KindAuto][0], saved);

    window->resize(1000, 700);
    window->show();
    window->ShowChild(&TaskList(), true);
    testenv::ExpectModalRun([](QDialog& dialog) {
        auto& e = static_cast<EditTskFrm&>(dialog);
        EXPECT_EQ(e.MeasCombo->currentText(), "DIODE");
        EXPECT_TRUE(e.Alarm_UpOption1[KindAuto]->isChecked());
        EXPECT_EQ(e.Alarm_UpText[KindAuto]->text(), " 1");
        EXPECT_TRUE(e.Alarm_DnOption2[KindAuto]->isChecked());
        QTest::mouseClick(e.TskDoneButton, Qt::LeftButton);
    });
    QTest::mouseClick(TaskList().EditTskButton, Qt::LeftButton);
    EXPECT_EQ(Tasks[KindAuto][0], saved);

    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    TickUntilStored(1, 100);
    ASSERT_EQ(SampleRing[0].Value, 1.1f);
    EXPECT_EQ(Readings().Cell(1, ScanLimitColumn), "+OVLD");
    Click("Stop");
}

}  // namespace
