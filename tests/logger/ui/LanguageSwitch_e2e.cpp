// The language changed in the Options dialog while a scan run goes on, with the task list, the
// text list, a graph, the task editor and the datalog dialog loaded: every one of them shows the
// new language at once, the run goes on, and no window is unloaded or loaded again.

#include "logger/app/MainModule.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/OptionFrm.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class LanguageSwitchE2e : public runfixtures::RunWindowTest {
protected:
    void ChooseLanguage(int language) {
        testenv::Ui().expectModal([language](QDialog& dialog) {
            auto& options = static_cast<OptionFrm&>(dialog);
            options.Language_Option[language]->click();
            options.OkButton->click();
            return dialog.result();
        });
        window->mnuToolsOptions_Click();
    }
};

TEST_F(LanguageSwitchE2e, EveryLoadedWindowTakesTheNewLanguageWhileTheScanRunGoesOn) {
    // The datalog dialog of the start-up project, hidden by OK and so still loaded.
    testenv::Ui().expectModal([](QDialog& dialog) {
        static_cast<DataLogFrm&>(dialog).OkButton->click();
        return dialog.result();
    });
    window->FormToolbar_ButtonClick("Task");
    QPointer<DataLogFrm> datalog = DataLogFrm::Loaded();
    ASSERT_TRUE(datalog);

    // A scan project of four Auto tasks, run until stopped.
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    for (std::int16_t row = 0; row < 4; ++row) {
        TaskRecord& task = Tasks[KindAuto][row];
        task = {FlagTrue, row,         static_cast<std::int16_t>(row + 1), FuncDCV, 0, 0, KindAuto,
                {},       StateWaiting};
        task.Params.SampleCount = 1;
        task.Params.SampleInterval = 1;
        task.Params.LastInterval = 1;
        ++TaskCount[KindAuto];
        ++TotalTaskCount;
    }
    ScanRunConfig.AutoStartMode = ScanStartByButton;
    ScanRunConfig.AutoEndMode = ScanEndByButton;
    ScanRunConfig.TableLoopInterval = 1;
    QPointer<BaseFrm> tasks = BaseFrm::Loaded();
    ASSERT_TRUE(tasks);
    tasks->RefreshTaskListView(KindAuto);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);

    QPointer<TextFrm> text = window->textFrm();
    SelectedItemCaption = "Item201";
    window->FormToolbar_ButtonClick("Graph");
    QPointer<GraphFrm> graph = GraphWindows[0];
    ASSERT_TRUE(graph);
    QPointer<EditTskFrm> editor = &EditTskFrm::Instance();
    // What each window's load would set back: the shown kind, the editor's channel.
    tasks->ShowKind(KindManual);
    editor->SelectIndex(editor->ChannelCombo, 3);
    for (int i = 0; i < 20; ++i)
        Tick();
    const std::int32_t before = SampleRingCount;
    ASSERT_GT(before, 0);
    // A reading written in English: its time, its row's kind and state are written again.
    const QString englishTime = text->Cell(1, ScanTimeColumn);
    ASSERT_FALSE(englishTime.isEmpty());
    QStringList englishStates;
    for (int row = 1; row <= text->RowCount(); ++row)
        englishStates << text->Cell(row, ScanStatusColumn);
    ASSERT_TRUE(englishStates.contains("Running"));

    ChooseLanguage(0);
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(OptionFrm::Loaded(), nullptr);

    // The same windows, none made again, each in Chinese.
    ASSERT_TRUE(tasks && text && graph && editor && datalog);
    EXPECT_EQ(BaseFrm::Loaded(), tasks.data());
    EXPECT_EQ(EditTskFrm::Loaded(), editor.data());
    EXPECT_EQ(DataLogFrm::Loaded(), datalog.data());
    EXPECT_EQ(window->textFrm(false), text.data());
    EXPECT_EQ(GraphWindows[0], graph.data());
    EXPECT_EQ(GraphCount, 1);

    EXPECT_EQ(tasks->AddTskButton->text(), QStringLiteral("添加"));
    EXPECT_EQ(tasks->TaskTabStrip->tabText(KindManual), QStringLiteral("手动"));
    EXPECT_EQ(tasks->TaskTabStrip->currentIndex(), KindManual);
    EXPECT_EQ(CurrentKind, KindManual);
    EXPECT_EQ(editor->TskDoneButton->text(), QStringLiteral("完成"));
    EXPECT_EQ(editor->ChannelCombo->currentIndex(), 3);
    EXPECT_EQ(datalog->OkButton->text(), QStringLiteral("确定"));
    EXPECT_EQ(datalog->Delay_Label->text(), QStringLiteral("延时"));
    EXPECT_EQ(graph->ZoomInButton->toolTip(), QStringLiteral("时间放大"));
    EXPECT_EQ(graph->FitZoom->text(), QStringLiteral("自动缩放"));
    EXPECT_EQ(graph->AutoRefreshLabel->text(), QStringLiteral("刷新"));
    EXPECT_EQ(graph->windowTitle(), "Item201");
    EXPECT_EQ(text->windowTitle(), QStringLiteral("任务列表"));
    EXPECT_EQ(text->TextListView->headerItem()->text(3), QStringLiteral("状态"));
    EXPECT_EQ(text->Cell(1, ScanTriggerColumn), QStringLiteral("自动"));
    EXPECT_NE(text->Cell(1, ScanTimeColumn), englishTime);
    EXPECT_FALSE(text->Cell(1, ScanTimeColumn).contains(QRegularExpression("[A-Za-z]")));
    for (int row = 1; row <= text->RowCount(); ++row)
        EXPECT_EQ(text->Cell(row, ScanStatusColumn),
                  englishStates[row - 1] == "Running" ? QStringLiteral("运行") : "---");
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_EQ(window->statusBar()->findChild<QLabel*>()->text(), QStringLiteral("USB已连接"));
    EXPECT_EQ(window->browserFrm()->InfoTreeView[0]->topLevelItem(0)->text(0),
              QStringLiteral("模式：扫描"));
    EXPECT_EQ(editor->TriggerCombo->itemText(KindExt), QStringLiteral("外触发"));
    EXPECT_EQ(window->findChild<QMenu*>("mnuTools")->title(), QStringLiteral("工具(&T)"));
    EXPECT_EQ(window->findChild<QAction*>("Task")->text(), QStringLiteral("任务"));

    // The run went on through the change and goes on after it.
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->USBReadTime->isActive());
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_GT(SampleRingCount, before);
    graph->AutoRefreshTimer_Timer();

    ChooseLanguage(1);
    EXPECT_EQ(tasks->AddTskButton->text(), "Add");
    EXPECT_EQ(editor->TskDoneButton->text(), "Done");
    EXPECT_EQ(datalog->OkButton->text(), "Ok");
    EXPECT_EQ(graph->ZoomInButton->toolTip(), "Zoom in time");
    EXPECT_EQ(graph->FitZoom->text(), "FitZoom");
    EXPECT_EQ(text->windowTitle(), "Task List");
    EXPECT_EQ(text->Cell(1, ScanTriggerColumn), "AUTO");
    EXPECT_EQ(window->statusBar()->findChild<QLabel*>()->text(), "USB connected");
    EXPECT_EQ(window->findChild<QMenu*>("mnuTools")->title(), "&Tools");
    EXPECT_TRUE(AcquisitionRunning);
    Click("Stop");
    EXPECT_FALSE(AcquisitionRunning);
}

// The message pane follows the language as the lists do: a switch during a scan writes the run's
// status again, Stop's line comes in the same language, and a switch at rest writes every line
// again, in the order they came.
TEST_F(LanguageSwitchE2e, TheMessagePaneWritesItsLinesAgainInTheNewLanguage) {
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    TaskRecord& task = Tasks[KindAuto][0];
    task = {FlagTrue, 0, 1, FuncDCV, 0, 0, KindAuto, {}, StateWaiting};
    task.Params.SampleCount = 1;
    task.Params.SampleInterval = 1;
    task.Params.LastInterval = 1;
    TaskCount[KindAuto] = 1;
    TotalTaskCount = 1;
    ScanRunConfig.AutoStartMode = ScanStartByButton;
    ScanRunConfig.AutoEndMode = ScanEndByButton;
    ScanRunConfig.TableLoopInterval = 1;
    MsgFrm* pane = window->msgFrm();
    ASSERT_NE(pane, nullptr);
    pane->Clear();
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(pane->Text(), "Scan is running ...");

    ChooseLanguage(0);
    EXPECT_EQ(pane->Text(), QStringLiteral("扫描运行中..."));
    for (int i = 0; i < 5; ++i)
        Tick();
    testenv::Ui().expectBox(QStringLiteral("是否保存数据"), platform::ui::Answer::No);
    Click("Stop");
    ASSERT_FALSE(AcquisitionRunning);
    EXPECT_EQ(pane->Text(), QStringLiteral("扫描停止！\n扫描运行中..."));
    EXPECT_EQ(pane->Colour(), QColor(0, 0, 255));

    ChooseLanguage(1);
    EXPECT_EQ(pane->Text(), "Scan stop !\nScan is running ...");
    EXPECT_EQ(pane->Colour(), QColor(0, 0, 255));
}

// A Finish in the wizard resets the project state while the task list window lives on, hidden
// behind the new datalog project: it still takes the language chosen afterwards, and shows it
// when a scan project brings it forward.
TEST_F(LanguageSwitchE2e, TheTaskListFollowsTheLanguageAfterAWizardFinish) {
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    QPointer<BaseFrm> tasks = BaseFrm::Loaded();
    ASSERT_TRUE(tasks);
    wizardscript::ExpectWizardNewProject(testenv::TempFolder(), QStringLiteral("second"));
    window->mnuFileNew_Click();
    ASSERT_EQ(ProjectType, ProjectModeDatalog);
    ASSERT_EQ(BaseFrm::Loaded(), tasks.data());

    ChooseLanguage(0);
    EXPECT_EQ(tasks->AddTskButton->text(), QStringLiteral("添加"));
    EXPECT_EQ(tasks->TaskTabStrip->tabText(KindManual), QStringLiteral("手动"));
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    EXPECT_EQ(BaseFrm::Loaded(), tasks.data());
    EXPECT_EQ(tasks->AddTskButton->text(), QStringLiteral("添加"));
}

}  // namespace
