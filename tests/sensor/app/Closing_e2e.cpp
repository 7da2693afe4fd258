#include "sensor/model/SensorProjectFile.h"
#include "sensor/plots/ExchangeFiles.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SendProjFrm.h"

#include "tests/sensor/windows/WindowsTestSupport.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RealUi.h"
#include "tests/support/WindowWalk.h"

#include <QAction>
#include <QDir>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <deque>

namespace {

using Button = QMessageBox::StandardButton;
constexpr QMessageBox::StandardButtons kYesNoCancel =
    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;

const std::vector<Row> kOldRows = {{0, 0, true}, {1, 10}, {2, 20}};
const std::vector<Row> kNewRows = {{0, 0, true}, {5, 50}, {6, 60}, {7, 70}};

QString SaveQuestion(const char* name) {
    return QStringLiteral("The project \"%1\" has been changed, save it? ")
        .arg(QLatin1String(name));
}

// The boxes of the program as Qt shows them, each in its own modal loop and answered by a click
// on the next button of the list; a file dialog is cancelled. A box left with no answer fails the
// test. What each box said is kept, and whether it stood over the main window as it should.
class Answering {
public:
    struct Shown {
        QString text;
        QString title;
        QMessageBox::StandardButtons buttons;
    };

    Answering(const QWidget& over, std::vector<Button> answers)
        : over_(over),
          answers_(answers.begin(), answers.end()),
          real_([this](QDialog& d) { answer(d); }) {}

    std::vector<Shown> boxes;
    int fileDialogs = 0;
    std::vector<walk::Fault> faults;

    bool allAnswered() const { return answers_.empty(); }
    QStringList texts() const {
        QStringList t;
        for (const Shown& s : boxes)
            t << s.text;
        return t;
    }

private:
    void answer(QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) {
            ++fileDialogs;
            dialog.reject();
            return;
        }
        boxes.push_back({box->text(), box->windowTitle(), box->standardButtons()});
        const auto found = walk::MessageBoxFaults(dialog, over_, box->text());
        faults.insert(faults.end(), found.begin(), found.end());
        if (answers_.empty()) return;
        QAbstractButton* button = box->button(answers_.front());
        answers_.pop_front();
        ASSERT_NE(button, nullptr) << box->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    const QWidget& over_;
    std::deque<Button> answers_;
    testenv::RealDialogs real_;
};

class ClosingTest : public WindowsTest {
protected:
    QString FileIn(const QString& name) const { return QDir(testenv::TempFolder()).filePath(name); }

    // A project saved to <name>.spj with the old rows, so it is named so.
    int SavedProject(const char* name) {
        const int slot = NewProject();
        SetRows(slot, kOldRows);
        testenv::Ui().expectFile(FileIn(QLatin1String(name) + QStringLiteral(".spj")));
        EXPECT_TRUE(SaveProject(slot));
        return slot;
    }

    // The same, with the new rows in its table since.
    int ChangedProject(const char* name) {
        const int slot = SavedProject(name);
        SetRows(slot, kNewRows);
        RefreshRefLists();
        return slot;
    }

    std::vector<double> XsInFile(const char* name) const {
        SensorProj proj;
        RefTable table;
        const QString path = FileIn(QLatin1String(name) + QStringLiteral(".spj"));
        EXPECT_TRUE(ReadSensorProjectText(filechecks::Contents(path), proj, table));
        return Xs(table);
    }

    // A project opened from <name>.spj, which holds the old rows; its window is the active one.
    int OpenedProject(const char* name) {
        const int made = SavedProject(name);
        g_ClosingAll = true;
        main->CloseProjectWindow(made);
        g_ClosingAll = false;
        DeleteClosedWindows();
        testenv::Ui().expectFile(FileIn(QLatin1String(name) + QStringLiteral(".spj")));
        main->mnuFileOpen->trigger();
        const int slot = main->ActiveProjectSlot();
        EXPECT_GE(slot, 0) << name;
        return slot;
    }

    void SaveActiveProjectAs(const char* name) {
        testenv::Ui().expectFile(FileIn(QLatin1String(name) + QStringLiteral(".spj")));
        main->mnuFileSaveAs->trigger();
    }

    void CloseBox(int slot) {
        qobject_cast<QMdiSubWindow*>(Form(slot).parentWidget())->close();
        DeleteClosedWindows();
    }

    void CloseFromPane(int slot) {
        main->ProjectSheet->SelectNode(g_ProjInfo[slot].FirstNode);
        main->ProjectSheet->mnuCloseProject->trigger();
        DeleteClosedWindows();
    }
};

const std::vector<double> kOldXs = {0, 1, 2};
const std::vector<double> kNewXs = {0, 5, 6, 7};

// The close box of a project with changes, or the project pane's Close Project, asks, naming it,
// whether to save it, in the program's language: Yes saves it and closes, No closes without
// saving, Cancel keeps it as it was.
TEST_F(ClosingTest, TheCloseBoxOfAProjectWithChangesOffersToSaveIt) {
    main->show();
    const struct {
        Button answer;
        int language;
        bool fromPane;
        const char* text;
        const char* title;
        bool closed;
        bool saved;
    } cases[] = {
        {QMessageBox::Yes, 1, false, "The project \"Case1\" has been changed, save it? ", "Warning",
         true, true},
        {QMessageBox::No, 1, false, "The project \"Case2\" has been changed, save it? ", "Warning",
         true, false},
        {QMessageBox::Cancel, 1, false, "The project \"Case3\" has been changed, save it? ",
         "Warning", false, false},
        {QMessageBox::Yes, 0, false, "工程“Case4”已被修改，是否保存？", "警告", true, true},
        {QMessageBox::Cancel, 0, false, "工程“Case5”已被修改，是否保存？", "警告", false, false},
        {QMessageBox::Yes, 1, true, "The project \"Case6\" has been changed, save it? ", "Warning",
         true, true},
        {QMessageBox::Cancel, 1, true, "The project \"Case7\" has been changed, save it? ",
         "Warning", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Case" + std::to_string(++n);
        SCOPED_TRACE(name);
        g_CurrentLang = c.language;
        const int slot = ChangedProject(name.c_str());
        Answering user(*main, {c.answer});
        if (c.fromPane)
            CloseFromPane(slot);
        else
            CloseBox(slot);
        ASSERT_EQ(user.boxes.size(), 1u);
        EXPECT_EQ(user.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(user.boxes[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(user.boxes[0].buttons, kYesNoCancel);
        EXPECT_TRUE(user.faults.empty()) << walk::FaultLines(user.faults).toStdString();
        EXPECT_EQ(g_ProjectUsed[slot], !c.closed);
        EXPECT_EQ(XsInFile(name.c_str()), c.saved ? kNewXs : kOldXs);
        if (!c.closed) {
            EXPECT_TRUE(UnsavedChanges(slot));
            EXPECT_EQ(Xs(g_RefPoints[slot]), kNewXs);
        }
    }
}

// Yes that does not save stops the close: a save dialog cancelled for a project that has no file
// yet, and a file that cannot be written.
TEST_F(ClosingTest, ACloseWhoseSaveFailsKeepsTheProject) {
    main->show();
    const int unnamed = NewProject();
    SetRows(unnamed, kNewRows);
    {
        Answering user(*main, {QMessageBox::Yes});
        CloseBox(unnamed);
        EXPECT_EQ(user.texts(), QStringList{SaveQuestion("Project-1")});
        EXPECT_EQ(user.fileDialogs, 1);
    }
    EXPECT_TRUE(g_ProjectUsed[unnamed]);
    EXPECT_TRUE(UnsavedChanges(unnamed));

    const QString folder = FileIn(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int slot = NewProject();
    testenv::Ui().expectFile(folder + QStringLiteral("/Gone.spj"));
    ASSERT_TRUE(SaveProject(slot));
    SetRows(slot, kNewRows);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        Answering user(*main, {QMessageBox::Yes, QMessageBox::Ok});
        CloseBox(slot);
        EXPECT_EQ(user.texts(),
                  (QStringList{SaveQuestion("Gone"), QStringLiteral("Save data unsuccessfully!")}));
    }
    EXPECT_TRUE(g_ProjectUsed[slot]);
    EXPECT_TRUE(UnsavedChanges(slot));
}

// Close All, the main window's close box and File > Exit ask about every project with changes,
// by name and in slot order, in place of the question for all projects, and only then close: a
// Cancel at the second keeps every project, the first's No included; Yes and No then close all,
// the project answered Yes saved. A project without changes is not asked about.
TEST_F(ClosingTest, ClosingEverythingAsksAboutEachChangedProjectBeforeAnyCloses) {
    const struct {
        const char* way;
        std::function<void(MainFrm&)> close;
    } ways[] = {
        {"Close All Projects", [](MainFrm& m) { m.mnuFileCloseAllProjects->trigger(); }},
        {"the main window's close box", [](MainFrm& m) { m.close(); }},
        {"File > Exit", [](MainFrm& m) { m.mnuFileExit->trigger(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        main.reset();
        ResetSensorModel();
        for (const char* name : {"First.spj", "Plain.spj", "Second.spj"})
            QFile::remove(FileIn(QLatin1String(name)));
        main = std::make_unique<MainFrm>();
        main->show();
        const int first = ChangedProject("First");
        const int plain = SavedProject("Plain");
        const int second = ChangedProject("Second");
        {
            Answering user(*main, {QMessageBox::No, QMessageBox::Cancel});
            w.close(*main);
            EXPECT_EQ(user.texts(), (QStringList{SaveQuestion("First"), SaveQuestion("Second")}));
            EXPECT_TRUE(user.faults.empty()) << walk::FaultLines(user.faults).toStdString();
        }
        EXPECT_EQ(g_ProjectCount, 3);
        for (int slot : {first, plain, second})
            EXPECT_NE(g_ProjectForms[slot], nullptr) << slot;
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(g_ClosingAll);
        EXPECT_TRUE(UnsavedChanges(first));
        EXPECT_EQ(XsInFile("First"), kOldXs);

        {
            Answering user(*main, {QMessageBox::Yes, QMessageBox::No});
            w.close(*main);
            EXPECT_EQ(user.texts(), (QStringList{SaveQuestion("First"), SaveQuestion("Second")}));
        }
        DeleteClosedWindows();
        EXPECT_EQ(g_ProjectCount, 0);
        EXPECT_EQ(XsInFile("First"), kNewXs);
        EXPECT_EQ(XsInFile("Second"), kOldXs);
    }
}

// Without changes, or once they are saved, a project meets the questions it always met.
TEST_F(ClosingTest, AProjectSavedAgainMeetsThePlainQuestions) {
    main->show();
    const int slot = ChangedProject("Saved");
    const auto ask = [this](const std::function<void()>& close) {
        Answering user(*main, {QMessageBox::Cancel});
        close();
        EXPECT_TRUE(user.allAnswered());
        return user.boxes.empty() ? QString() : user.boxes[0].text;
    };
    EXPECT_EQ(ask([&] { CloseBox(slot); }), SaveQuestion("Saved"));

    main->mnuFileSave->trigger();
    EXPECT_EQ(ask([&] { CloseBox(slot); }), QStringLiteral("The action will remove this project!"));
    EXPECT_EQ(ask([&] { main->mnuFileCloseAllProjects->trigger(); }),
              QStringLiteral("The action will remove all projects! "));
    EXPECT_EQ(ask([&] { main->close(); }), QStringLiteral("The action will remove all projects! "));
    EXPECT_TRUE(g_ProjectUsed[slot]);
}

// Save As writes a copy and leaves the project bound to its own file under its own name: closing
// it, whichever way, asks about its changes exactly while its own file lacks them, and Yes writes
// them there. Of three opened projects, each saved as a copy: "Changed" was changed before, "Kept"
// was not, "Resaved" was changed and then saved.
TEST_F(ClosingTest, AfterSaveAsClosingAsksWhileTheProjectsOwnFileLacksItsChanges) {
    const QString plain = QStringLiteral("The action will remove this project!");
    const struct {
        const char* way;
        bool oneProject;
        std::function<void(int)> close;
    } ways[] = {
        {"the project's close box", true, [this](int slot) { CloseBox(slot); }},
        {"the pane's Close Project", true, [this](int slot) { CloseFromPane(slot); }},
        {"Close All Projects", false, [this](int) { main->mnuFileCloseAllProjects->trigger(); }},
        {"the main window's close box", false, [this](int) { main->close(); }},
        {"File > Exit", false, [this](int) { main->mnuFileExit->trigger(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        main.reset();
        ResetSensorModel();
        ResetLinkState();
        for (const QString& name : QDir(testenv::TempFolder()).entryList({"*.spj"}))
            QFile::remove(FileIn(name));
        main = std::make_unique<MainFrm>();
        main->show();
        ConnectModel("qt7758");

        const int changed = OpenedProject("Changed");
        SetRows(changed, kNewRows);
        RefreshRefLists();
        SaveActiveProjectAs("ChangedCopy");
        const int kept = OpenedProject("Kept");
        SaveActiveProjectAs("KeptCopy");
        const int resaved = OpenedProject("Resaved");
        SetRows(resaved, kNewRows);
        RefreshRefLists();
        SaveActiveProjectAs("ResavedCopy");
        main->mnuFileSave->trigger();
        ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(XsInFile("Changed"), kOldXs);
        EXPECT_EQ(XsInFile("ChangedCopy"), kNewXs);
        EXPECT_EQ(XsInFile("KeptCopy"), kOldXs);
        EXPECT_EQ(XsInFile("Resaved"), kNewXs);

        const auto closeAnswering = [&](int slot, Button answer) {
            Answering user(*main, {answer});
            w.close(slot);
            EXPECT_TRUE(user.allAnswered());
            EXPECT_TRUE(user.faults.empty()) << walk::FaultLines(user.faults).toStdString();
            return user.texts();
        };
        EXPECT_EQ(closeAnswering(changed, QMessageBox::Cancel),
                  QStringList{SaveQuestion("Changed")});
        if (w.oneProject) {
            EXPECT_EQ(closeAnswering(kept, QMessageBox::Cancel), QStringList{plain});
            EXPECT_EQ(closeAnswering(resaved, QMessageBox::Cancel), QStringList{plain});
        }
        EXPECT_EQ(g_ProjectCount, 3);
        EXPECT_EQ(g_ProjInfo[changed].Name, QStringLiteral("Changed"));
        EXPECT_EQ(XsInFile("Changed"), kOldXs);

        EXPECT_EQ(closeAnswering(changed, QMessageBox::Yes), QStringList{SaveQuestion("Changed")});
        DeleteClosedWindows();
        EXPECT_FALSE(g_ProjectUsed[changed]);
        EXPECT_EQ(g_ProjectCount, w.oneProject ? 2 : 0);
        EXPECT_EQ(XsInFile("Changed"), kNewXs);
        EXPECT_EQ(XsInFile("Kept"), kOldXs);
    }
}

// A project opened from its file, a new table imported, applied and sent to the meter, then the
// program closed with Yes: the file holds the table the meter converts by.
TEST_F(ClosingTest, AnImportedTableAppliedAndSentIsInTheFileOnceTheProgramHasClosed) {
    ConnectModel("qt7758");
    main->show();
    const int slot = OpenedProject("Bridge");
    ASSERT_GE(slot, 0);

    const QString table = FileIn(QStringLiteral("table.CSV"));
    filechecks::Write(table,
                      "4,,,\r\n0,0,True,0\r\n5,50,False,0\r\n6,60,False,0\r\n7,70,False,0\r\n");
    testenv::Ui().expectFile(table, FilterCsv);
    Form(slot).ImportAresBtn_MouseClick();
    main->mnuPopEditDataApply_Click();
    ASSERT_TRUE(g_ProjInfo[slot].CurveApplied);
    OnModal<SendProjFrm>([](SendProjFrm& d) { d.ComSend_Click(); });
    testenv::Ui().expectBox(QStringLiteral("The project has been sent to the instrument! "));
    main->mnuToolsEnableSensor_Click();
    ASSERT_TRUE(g_InstrumentSensorMode);
    ASSERT_FALSE(VendorOuts(*link.meter).empty());

    Answering user(*main, {QMessageBox::Yes});
    EXPECT_TRUE(main->close());
    EXPECT_EQ(user.texts(), QStringList{SaveQuestion("Bridge")});
    EXPECT_EQ(g_ProjectCount, 0);
    EXPECT_EQ(XsInFile("Bridge"), kNewXs);
}

}  // namespace
