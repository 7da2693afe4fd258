/*
 * Checks that a sensor project's unsaved-changes state follows what its project file would hold.
 * The first test runs a table of commands. Each runs on a fresh project with three rows that has
 * been saved to its own file. An optional step is run and saved first. Then the command runs, and
 * both the slot's flag and the flag for all projects must match whether it changes the file. A
 * final save must clear the flag before the window is closed. The second test takes one project
 * through cancelled and failed saves, Save As copies, Save and Open, and reads each written file
 * back through the project-file reader.
 */
#include "sensor/model/SensorProjectFile.h"
#include "sensor/plots/ExchangeFiles.h"

#include "tests/sensor/windows/WindowsTestSupport.h"
#include "tests/support/FileChecks.h"

#include <QDir>

#include <functional>

namespace {

using UnsavedChangesTest = WindowsTest;

// Rows with X 0, 1 and 2, which XsInFile reads back as {0, 1, 2} once they are saved.
const std::vector<Row> kSavedRows = {{0, 0, true}, {1, 10}, {2, 20}};

// Every file a test writes or picks lands in the test's temporary folder.
QString FileIn(const QString& name) {
    return QDir(testenv::TempFolder()).filePath(name);
}

// The rows a project file holds, as opening it reads them.
std::vector<double> XsInFile(const QString& path) {
    // Filled by the reader; a failed read is reported with the path, and whatever rows were read
    // are still returned.
    SensorProj proj;
    RefTable table;
    EXPECT_TRUE(ReadSensorProjectText(filechecks::Contents(path), proj, table))
        << path.toStdString();
    std::vector<double> xs;
    // Rows count from 1 and stop at the first unused one, so a saved three-row table gives three
    // values.
    for (int r = 1; r <= MaxRefPoints && table[r].Used; ++r)
        xs.push_back(table[r].X);
    return xs;
}

void SelectRow(SensorProjFrm& f, int row) {
    // Cleared first so at most one row is selected; row 0 leaves nothing selected.
    f.EditDataView->clearSelection();
    if (row > 0) f.EditDataView->topLevelItem(row - 1)->setSelected(true);
}

// What each command does to a project saved with three points: those that change what its file
// holds leave it with unsaved changes, those that do not leave it as saved. Undo and redo are
// taken after the edit they exchange has been saved.
TEST_F(UnsavedChangesTest, EveryChangeOfWhatTheFileHoldsLeavesTheProjectUnsaved) {
    ConnectModel("qt7758");
    MainFrm& m = *main;
    // The box is expected before the command so that the confirmation the command raises is met.
    const auto deleteAll = [&m](SensorProjFrm&) {
        testenv::Ui().expectBox(QStringLiteral("This action will delete all of the data"));
        m.mnuPopEditDataDeleteAll_Click();
    };
    const struct {
        const char* what;
        std::function<void(SensorProjFrm&)> before;  // followed by a save
        std::function<void(SensorProjFrm&)> change;
        bool changes;
    } cases[] = {
        {"a point added in the point editor", nullptr,
         [&m](SensorProjFrm&) {
             // The handler is queued before the menu command that opens the editor modally; queued
             // after it, the dialog would find nothing to answer it.
             OnModal<EditDataFrm>([](EditDataFrm& d) {
                 QTest::keyClicks(d.VolTxt, QStringLiteral("5"));
                 QTest::keyClicks(d.TemperateTxt, QStringLiteral("50"));
                 d.OkCmd_Click();
             });
             m.mnuPopEditDataAdd_Click();
         },
         true},
        {"a point changed in the point editor", nullptr,
         [&m](SensorProjFrm& f) {
             // Row 2 holds the point with X 1; the field is cleared so that 11 replaces its value
             // instead of being appended to it.
             SelectRow(f, 2);
             OnModal<EditDataFrm>([](EditDataFrm& d) {
                 d.TemperateTxt->clear();
                 QTest::keyClicks(d.TemperateTxt, QStringLiteral("11"));
                 d.OkCmd_Click();
             });
             m.mnuPopEditDataChange_Click();
         },
         true},
        {"the point editor cancelled", nullptr,
         [&m](SensorProjFrm&) {
             OnModal<EditDataFrm>([](EditDataFrm& d) {
                 QTest::keyClicks(d.VolTxt, QStringLiteral("5"));
                 QTest::keyClicks(d.TemperateTxt, QStringLiteral("50"));
                 // The same typing as the add case, but cancelled, so the table and the file's
                 // contents stay as saved.
                 d.CancelCmd_Click();
             });
             m.mnuPopEditDataAdd_Click();
         },
         false},
        {"the selected point deleted", nullptr,
         [&m](SensorProjFrm& f) {
             SelectRow(f, 2);
             testenv::Ui().expectBox(QStringLiteral("This action will delete data selected"));
             m.mnuPopEditDataDelete_Click();
         },
         true},
        {"a delete with no point selected", nullptr,
         [&m](SensorProjFrm& f) {
             // The confirmation is still expected, yet with nothing selected nothing is removed.
             SelectRow(f, 0);
             testenv::Ui().expectBox(QStringLiteral("This action will delete data selected"));
             m.mnuPopEditDataDelete_Click();
         },
         false},
        {"all points deleted", nullptr, deleteAll, true},
        {"a table imported", nullptr,
         [](SensorProjFrm& f) {
             const QString file = FileIn(QStringLiteral("table.CSV"));
             // A small CSV table, picked through the file dialog answered below with the CSV
             // filter.
             filechecks::Write(file, "2,,,\r\n0,0,True,0\r\n4,40,False,0\r\n");
             testenv::Ui().expectFile(file, FilterCsv);
             f.ImportAresBtn_MouseClick();
         },
         true},
        {"the table applied", nullptr, [&m](SensorProjFrm&) { m.mnuPopEditDataApply_Click(); },
         false},
        {"an edit undone", deleteAll, [](SensorProjFrm& f) { f.UndoAresBtn->click(); }, true},
        {"an undo redone",
         [&](SensorProjFrm& f) {
             // The delete is undone and then saved, so the redo reapplies the delete to a state
             // that is already saved.
             deleteAll(f);
             f.UndoAresBtn->click();
         },
         [](SensorProjFrm& f) { f.RedoAresBtn->click(); }, true},
        {"the sensor properties changed", nullptr,
         [](SensorProjFrm&) { ApplySensorProperties(Choice("DCV", "mV")); }, true},
        {"the same sensor properties confirmed", nullptr,
         [](SensorProjFrm&) { ApplySensorProperties(Choice()); }, false},
    };
    // Numbers the file names p1.spj, p2.spj and so on, so each case saves to a file of its own.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int slot = ProjectWithRows(kSavedRows);
        // A new project has no path yet, so the first save asks for one.
        testenv::Ui().expectFile(FileIn(QStringLiteral("p%1.spj").arg(++n)));
        FileSaveCommand();
        ASSERT_FALSE(UnsavedChanges(slot));
        SensorProjFrm& f = Form(slot);
        // Saving after the step makes the change below measured against a file that already holds
        // the step.
        if (c.before) {
            c.before(f);
            FileSaveCommand();
            ASSERT_FALSE(UnsavedChanges(slot));
        }
        c.change(f);
        EXPECT_EQ(UnsavedChanges(slot), c.changes);
        EXPECT_EQ(AnyUnsavedChanges(), c.changes);
        // What leaves it unsaved is what a save writes.
        FileSaveCommand();
        EXPECT_FALSE(UnsavedChanges(slot));
        // Set only around this close and cleared right after, so the next case runs with it unset.
        g_ClosingAll = true;
        main->CloseProjectWindow(slot);
        g_ClosingAll = false;
        DeleteClosedWindows();
    }
    // Every box, file and modal queued by the cases must have been consumed.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// A created or opened project has nothing unsaved; Save leaves nothing unsaved as it writes the
// project's own file; a save that fails, or that the user cancels, leaves the changes unsaved.
// Save As writes a copy and leaves the project bound to its own file, so what that file lacks
// stays unsaved, and what it holds stays saved.
TEST_F(UnsavedChangesTest, SaveAndOpenLeaveNothingUnsavedAndSaveAsLeavesThatAsItWas) {
    ConnectModel("qt7758");
    const int slot = NewProject();
    EXPECT_FALSE(UnsavedChanges(slot));
    SetRows(slot, kSavedRows);
    EXPECT_TRUE(UnsavedChanges(slot));

    // The file dialog is answered with no file, as a cancelled save; SaveProject reports failure
    // and the rows stay unsaved.
    testenv::Ui().expectFile(QString());
    EXPECT_FALSE(SaveProject(slot));
    EXPECT_TRUE(UnsavedChanges(slot));

    const QString firstCopy = FileIn(QStringLiteral("first copy.spj"));
    testenv::Ui().expectFile(firstCopy);
    // Save As on a project that was never saved writes the copy but binds no path, as the SavePath
    // check shows.
    main->mnuFileSaveAs->trigger();
    EXPECT_EQ(XsInFile(firstCopy), (std::vector<double>{0, 1, 2}));
    EXPECT_TRUE(UnsavedChanges(slot));
    EXPECT_TRUE(g_ProjInfo[slot].SavePath.isEmpty());

    const QString folder = FileIn(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString own = folder + QStringLiteral("/own.spj");
    testenv::Ui().expectFile(own);
    // With no path bound, Save asks for one and binds own.
    main->mnuFileSave->trigger();
    EXPECT_FALSE(UnsavedChanges(slot));
    EXPECT_EQ(XsInFile(own), (std::vector<double>{0, 1, 2}));

    const QString unchangedCopy = FileIn(QStringLiteral("unchanged copy.spj"));
    testenv::Ui().expectFile(unchangedCopy);
    main->mnuFileSaveAs->trigger();
    EXPECT_EQ(XsInFile(unchangedCopy), (std::vector<double>{0, 1, 2}));
    EXPECT_FALSE(UnsavedChanges(slot));

    // After the unchanged copy left nothing unsaved, a new edit marks the project unsaved again.
    SetRows(slot, {{0, 0, true}, {3, 30}});
    EXPECT_TRUE(UnsavedChanges(slot));
    const QString copy = FileIn(QStringLiteral("copy.spj"));
    testenv::Ui().expectFile(copy);
    main->mnuFileSaveAs->trigger();
    EXPECT_EQ(XsInFile(copy), (std::vector<double>{0, 3}));
    EXPECT_EQ(XsInFile(own), (std::vector<double>{0, 1, 2}));
    // The copy did not rebind the project: own still holds the older rows {0, 1, 2}.
    EXPECT_EQ(g_ProjInfo[slot].SavePath, own);
    EXPECT_TRUE(UnsavedChanges(slot));
    EXPECT_TRUE(AnyUnsavedChanges());

    main->mnuFileSave->trigger();
    EXPECT_EQ(XsInFile(own), (std::vector<double>{0, 3}));
    EXPECT_FALSE(UnsavedChanges(slot));

    SetRows(slot, {{0, 0, true}, {4, 40}});
    // With the folder gone, the save to own fails with a box and the rows stay unsaved.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    testenv::Ui().expectBox(QStringLiteral("Save data unsuccessfully!"));
    EXPECT_FALSE(SaveProject(slot));
    EXPECT_TRUE(UnsavedChanges(slot));

    const QString other = FileIn(QStringLiteral("other.spj"));
    // The project's current rows are written to another file, which is then opened into a new
    // slot.
    filechecks::Write(other, SensorProjectFileText(g_SensorProj[slot], g_RefPoints[slot]));
    testenv::Ui().expectFile(other);
    main->mnuFileOpen->trigger();
    // The opened window becomes the active one, so its slot differs from the edited one.
    const int opened = main->ActiveProjectSlot();
    ASSERT_NE(opened, slot);
    EXPECT_FALSE(UnsavedChanges(opened));
    EXPECT_TRUE(UnsavedChanges(slot));
}

}  // namespace
