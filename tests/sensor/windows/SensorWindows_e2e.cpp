/*
 * Drives one user-curve sensor end to end through the windows a user works with. The sensor is
 * defined in the property dialog and given reference points in the edit-data dialog, then applied
 * and recorded. The language is switched, and the project is saved, closed, reopened and sent to
 * the meter. Each OnModal handler is registered before the menu or toolbar call that opens its
 * dialog. After each step that changes the open projects, ExpectTreeMatchesProjects checks the
 * project tree against the globals.
 */
#include "sensor/model/SensorProjectFile.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SendProjFrm.h"

#include "tests/sensor/windows/WindowsTestSupport.h"

#include <QDir>
#include <QPushButton>

namespace {

using SensorWindowsRoad = WindowsTest;

// The tree holds the root and, in slot order, each open project with its three pages, and every
// project's FirstNode is the index of its node.
void ExpectTreeMatchesProjects(const ProjectSheetFrm& pane) {
    // The root comes first, then for each used slot in order its name and the three page titles,
    // which gives four nodes per project.
    QStringList want{g_ProjectGroupText};
    for (int slot = 0; slot < MaxProjects; ++slot) {
        if (!g_ProjectUsed[slot]) continue;
        want << g_ProjInfo[slot].Name << g_RefCurveTitle << g_EditDataTitle << g_MeasureCurveTitle;
        const QTreeWidgetItem* node = pane.Node(g_ProjInfo[slot].FirstNode);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), g_ProjInfo[slot].Name);
    }
    QStringList got;
    // Node indexes run from 1 to NodeCount, so the loop reads every node in tree order.
    for (int i = 1; i <= pane.NodeCount(); ++i)
        got.push_back(pane.Node(i)->text(0));
    EXPECT_EQ(got, want);
}

void EnterPoint(EditDataFrm& d, const char* x, const char* y) {
    QTest::keyClicks(d.VolTxt, QString::fromUtf8(x));
    // Runs the x box's leave handler before the y value is typed, as moving to the next box would.
    d.VolTxt_LostFocus();
    QTest::keyClicks(d.TemperateTxt, QString::fromUtf8(y));
}

// A user-curve sensor defined, filled, applied, recorded, saved, reopened and sent to a QT7768,
// through the windows a user works with, in both languages.
TEST_F(SensorWindowsRoad, AUserCurveSensorFromDefinitionToTheMeter) {
    ConnectModel("qt7768");
    ProjectSheetFrm& pane = *main->ProjectSheet;

    OnModal<SensorPropertyFrm>([](SensorPropertyFrm& d) {
        d.Txtname_MouseDown();
        QTest::keyClicks(d.Txtname, QStringLiteral("Strain_7"));
        d.SelectType(1);  // DCV
        // Index 1 of the DCV input units and index 2 of the output units are the mV and kg checked
        // below.
        d.CombInunit->setCurrentIndex(1);
        d.CombOutunit->setCurrentIndex(2);
        d.ComdEnter_Click();
    });
    main->tbToolBar_ButtonClick(QStringLiteral("New"));
    ASSERT_EQ(g_ProjectCount, 1);
    const int slot = main->ActiveProjectSlot();
    EXPECT_EQ(g_SensorProj[slot].Name, QStringLiteral("Strain_7"));
    EXPECT_EQ(g_SensorProj[slot].InUnit, QStringLiteral("mV"));
    EXPECT_EQ(g_SensorProj[slot].OutUnit, QStringLiteral("kg"));
    EXPECT_FALSE(g_SensorProj[slot].StdSensor);
    ExpectTreeMatchesProjects(pane);

    OnModal<EditDataFrm>([](EditDataFrm& d) {
        EnterPoint(d, "0", "0");
        d.SegmentOpt[0]->click();
        d.MathOpt[0]->click();
        d.UpDown1_UpClick();
        const char* const points[][2] = {
            {"100", "2"}, {"200", "4.1"}, {"300", "6"}, {"400", "8.2"}, {"500", "10"}};
        for (const auto& p : points) {
            EnterPoint(d, p[0], p[1]);
            d.UpDown1_UpClick();
        }
        testenv::Ui().expectBox(QStringLiteral("One reference dot has two value! "));
        // An x value already entered brings up the duplicate message and empties the x box, so 600
        // is typed into an empty box.
        EnterPoint(d, "300", "7");
        EXPECT_EQ(d.VolTxt->text(), QString());
        QTest::keyClicks(d.VolTxt, QStringLiteral("600"));
        QTest::keyClick(d.VolTxt, Qt::Key_Return);
    });
    main->mnuPopEditDataAdd_Click();
    EXPECT_EQ(Xs(g_RefPoints[slot]), (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(Form(slot).EditDataView->topLevelItemCount(), 7);

    main->mnuPopEditDataApply_Click();
    ASSERT_TRUE(g_ProjInfo[slot].CurveApplied);
    Form(slot).TabStrip->setCurrentIndex(0);
    EXPECT_EQ(main->PanelText(1), QStringLiteral("The data has been apllied"));

    Form(slot).RecordAresBtn_MouseClick();
    ASSERT_TRUE(g_Measuring);
    // Five ticks give five recorded measurements.
    Tick(slot, 5);
    Form(slot).EndAresBtn_MouseClick();
    EXPECT_EQ(g_MeasView[slot].Count, 5);

    main->mnuHelpLang_Chinese_Click();
    EXPECT_EQ(Form(slot).TabStrip->tabText(1), QStringLiteral("编辑数据"));
    ExpectTreeMatchesProjects(pane);
    main->mnuViewProjectWindow_Click();
    // Hiding and showing the project window again must rebuild the same tree in the new language.
    main->mnuViewProjectWindow_Click();
    ExpectTreeMatchesProjects(pane);
    EXPECT_EQ(pane.Node(1)->text(0), QStringLiteral("工程组"));

    const QString file = QDir(testenv::TempFolder()).filePath(QStringLiteral("Strain.spj"));
    testenv::Ui().expectFile(file);
    main->tbToolBar_ButtonClick(QStringLiteral("Save"));
    ASSERT_TRUE(PathExists(file));
    ExpectTreeMatchesProjects(pane);

    testenv::Ui().expectBox(QStringLiteral("此操作将移除此工程!"));
    main->CloseProjectWindow(slot);
    // Closed windows are deleted here, so the project count and the tree are read after the close
    // is complete.
    DeleteClosedWindows();
    EXPECT_EQ(g_ProjectCount, 0);
    ExpectTreeMatchesProjects(pane);

    testenv::Ui().expectFile(file);
    main->tbToolBar_ButtonClick(QStringLiteral("Open"));
    ASSERT_EQ(g_ProjectCount, 1);
    const int reopened = main->ActiveProjectSlot();
    EXPECT_EQ(Xs(g_RefPoints[reopened]), (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(Form(reopened).EditDataView->headerItem()->text(2), QStringLiteral("单位： kg"));
    ExpectTreeMatchesProjects(pane);

    OnModal<SendProjFrm>([](SendProjFrm& d) {
        EXPECT_EQ(d.ComSend->text(), QStringLiteral("发送"));
        d.ComSend_Click();
    });
    testenv::Ui().expectBox(QStringLiteral("工程已发送到仪器! "));
    main->mnuToolsEnableSensor_Click();
    EXPECT_TRUE(g_InstrumentSensorMode);
    // Enabling sensor mode is expected to have produced vendor output on the meter link.
    EXPECT_FALSE(VendorOuts(*link.meter).empty());
}

}  // namespace
