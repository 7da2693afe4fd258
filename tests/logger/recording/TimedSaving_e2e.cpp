// Timed saving where the user's desk is not a test bed: the stick pulled out during the run, the
// file deleted, renamed, replaced or cut short meanwhile, the timed-save file chosen again by
// another save command or printed to, in other capitals on a stick that ignores them or through
// links, and the end of a run that comes while the warning of a failed append is open.

#include "logger/app/MainModule.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/files/Digest.h"
#include "platform/files/SaveJournal.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FullDisk.h"
#include "tests/support/FuseMount.h"
#include "tests/support/OpenHooks.h"
#include "tests/support/RealUi.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::ui::Answer;
using Pull = FuseMount::Pull;

class TimedSavingTest : public runfixtures::TimedRunTest {
protected:
    // The next append fails with its message, timed saving stops, and the end of the run offers
    // the save instead of saying the data have been saved.
    void ExpectTheRunToOfferTheSave() {
        for (int k = 0; k < 10; ++k)
            Tick();
        testenv::Ui().expectBox("Timer save failed,please save data by manual!");
        window->TimerSaveTimer_Timer();
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
        testenv::Ui().expectBox("Save data? ", Answer::No);
        EXPECT_LT(TickWhileRunning(500), 500);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        for (const auto& box : testenv::Ui().boxes())
            EXPECT_FALSE(box.text.contains("saved!")) << box.text.toStdString();
    }

    // Ticks and appends until the run has ended by itself, which says the data have been saved.
    void RunToItsEnd() {
        testenv::Ui().expectBox("Data have been saved!");
        AppendUntilTheRunEnds();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }

    // File > Print of the text list in Qt's own print dialog, played as a user does: the entry
    // that prints to a PDF file chosen, name typed, Print pressed, and every question the boxes
    // then ask answered Yes (or No), the others closed with OK. A dialog left open for another
    // name is cancelled. Returns the texts of the boxes in the order they opened.
    QStringList PrintThroughTheDialog(const QString& name, bool yes) {
        window->show();
        QMdiSubWindow* list = nullptr;
        for (QMdiSubWindow* child : window->mdiArea()->subWindowList())
            if (child->widget() == window->textFrm()) list = child;
        EXPECT_NE(list, nullptr);
        window->mdiArea()->setActiveSubWindow(list);

        QStringList boxes;
        testenv::RealDialogs real([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes << box->text();
                QAbstractButton* answer = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
                if (!answer) answer = box->button(QMessageBox::Ok);
                ASSERT_NE(answer, nullptr);
                QTest::mouseClick(answer, Qt::LeftButton);
                return;
            }
            ASSERT_NE(qobject_cast<QPrintDialog*>(&dialog), nullptr);
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(printers && file && buttons);
            testenv::ChooseByKeys(printers, "Print to File (PDF)");
            file->selectAll();
            QTest::keyClicks(file, name);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (dialog.isVisible())
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        window->tbToolBar_ButtonClick("Print");
        return boxes;
    }

    static qsizetype Lines(const QString& path) { return Contents(path).count("\r\n"); }

    // Start with timed saving into path, whose file cannot be made: the box says that the save
    // failed and why, and the run does not start.
    void ExpectTheStartRefused(const QString& path, const QString& why) {
        Datalog(6, StopCount, 300, FuncDCV);
        DataLogSave.TimerSave = FlagTrue;
        SaveTimerMinutes = 0;
        SaveTimerMs = 2000;
        ChooseTimedFile(path, 2);
        testenv::Ui().expectBox("Save data unsuccessfully!\n" + why);
        Click("Start");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(testenv::Ui().boxes().back().title, "Save");
        EXPECT_EQ(testenv::Ui().boxes().back().icon, platform::ui::Icon::Exclamation);
        EXPECT_FALSE(AcquisitionRunning);
        EXPECT_FALSE(window->USBReadTime->isActive());
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
    }
};

// However the stick goes (its driver ended, its mount point left bare or removed, or taken away
// lazily), the run says timed saving failed and offers the save, and nothing is written but on
// the stick, which once back holds every reading appended before.
TEST_F(TimedSavingTest, APulledStickEndsTimedSavingAndTheRunOffersTheSave) {
    for (const FuseMount::Kind kind : kStickKinds) {
        for (const Pull how :
             {Pull::DriverEnded, Pull::BareFolder, Pull::FolderGone, Pull::LazyUnmount}) {
            SCOPED_TRACE(testing::Message() << FuseMount::Name(kind) << ", pull " << int(how));
            FuseMount stick(kind);
            SKIP_WITHOUT_MOUNT(stick);
            const QString path = stick.folder() + "/timed.csv";
            StartAndAppend(path);
            const std::int64_t saved = SavedSampleCount;
            stick.pull(how);
            ExpectTheRunToOfferTheSave();
            if (how == Pull::FolderGone) {
                EXPECT_FALSE(QFileInfo::exists(stick.folder()));
            } else if (how != Pull::DriverEnded) {
                EXPECT_EQ(Entries(stick.folder()), QStringList{});
            }
            stick.plugBack();
            EXPECT_EQ(Lines(path), saved);
            EXPECT_EQ(Entries(stick.folder()), QStringList{"timed.csv"});
        }
    }
}

// On any disk: the file deleted, renamed, replaced by another or cut short during the run.
TEST_F(TimedSavingTest, ATimedSaveFileNoLongerTheRunsEndsTimedSavingAndTheRunOffersTheSave) {
    const QString folder = testenv::TempFolder() + "/timed";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList left;
    } cases[] = {
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }, {}},
        {"renamed",
         [&] { ASSERT_TRUE(QFile::rename(path, folder + "/moved.csv")); },
         {"moved.csv"}},
        {"replaced",
         [&] {
             Write(folder + "/other.csv", Contents(path) + Contents(path));
             ASSERT_EQ(std::rename(QFile::encodeName(folder + "/other.csv").constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         },
         {"timed.csv"}},
        {"cut short", [&] { Write(path, Contents(path).left(40)); }, {"timed.csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartAndAppend(path);
        c.change();
        ExpectTheRunToOfferTheSave();
        EXPECT_EQ(Entries(folder), c.left);
        for (const QString& name : Entries(folder))
            QFile::remove(folder + "/" + name);
    }
}

// Where the system gives no notices of writes (the user's inotify instances or watches used up),
// the start of timed saving says so in the pane, in red and in either language, once the run
// runs, and the line stays under the run's status as it changes: a write into the middle of the
// file between appends may go untold. The run saves every reading all the same. With notices the
// pane says nothing of it.
TEST_F(TimedSavingTest, TimedSavingWithoutTheSystemsNoticesSaysSoInThePane) {
    const QString english =
        "Timed saving cannot watch the file for other programs' writes: a write "
        "into the middle of the file between appends may go untold!";
    const QString chinese = QStringLiteral(
        "定时保存无法监视其他程序对文件的写入：两次追加之间写入文件中间的内容可能不会被发现！");
    const struct {
        const char* what;
        bool scan;
        int instances;
        int watches;
    } cases[] = {
        {"a datalog, notices given", false, 0, 0},
        {"a datalog, the user's instances used up", false, EMFILE, 0},
        {"a datalog, the user's watches used up", false, 0, ENOSPC},
        {"a scan, the user's watches used up", true, 0, ENOSPC},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenHooks hooks;
        hooks.refuseNotices(c.instances, c.watches);
        if (c.scan) {
            ScanProject();
            AddTask(KindAuto, 1, FuncDCV, 1, 5);
            ScanSave.TimerSave = FlagTrue;
        } else {
            Datalog(6, StopCount, 100, FuncDCV);
            DataLogSave.TimerSave = FlagTrue;
        }
        SaveTimerMinutes = 0;
        SaveTimerMs = 2000;
        const QString path = testenv::TempFolder() + QStringLiteral("/timed%1.csv").arg(++n);
        ChooseTimedFile(path, 2);
        window->msgFrm()->Clear();
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        const bool told = c.instances != 0 || c.watches != 0;
        EXPECT_EQ(window->msgFrm()->Text().count(english), told ? 1 : 0);
        if (told) {
            EXPECT_EQ(window->msgFrm()->Colour(), QColor(255, 0, 0));
        }
        LanguageIndex = 0;
        window->msgFrm()->SetLogLanguage();
        EXPECT_EQ(window->msgFrm()->Text().count(chinese), told ? 1 : 0);
        LanguageIndex = 1;
        window->msgFrm()->SetLogLanguage();
        // A datalog's status has changed twice by now.
        for (int k = 0; k < 12; ++k)
            Tick();
        ASSERT_TRUE(AcquisitionRunning);
        EXPECT_EQ(window->msgFrm()->Text().count(english), told ? 1 : 0);
        RunToItsEnd();
    }
}

// A timed-save file that cannot be made is told as a failed save is, with the reason the system
// gives, and the run does not start: a folder that takes no more files or a full disk, a process
// out of descriptors, a folder that may not be written, a stick gone, a name the disk does not
// take, and a fault of no known kind. Nothing is left in the folder.
TEST_F(TimedSavingTest, ATimedSaveFileThatCannotBeMadeIsToldWithWhyAndTheRunDoesNotStart) {
    const QString folder = testenv::TempFolder() + "/refusing";
    ASSERT_TRUE(QDir().mkpath(folder));
    const char* const full = "The disk is full, or the folder holds as many files as it can.";
    const char* const notAllowed = "Writing in the folder is not allowed.";
    const struct {
        int error;
        const char* why;
    } cases[] = {
        {ENOSPC, full},
        {EDQUOT, full},
        {EPERM,
         "The folder takes no new file: it may hold as many files as it can, or may not be "
         "written."},
        {EMFILE, "Too many files are open."},
        {EACCES, notAllowed},
        {EROFS, notAllowed},
        {ENOTCONN, "The folder cannot be reached."},
        {ENAMETOOLONG, "The disk does not take this name."},
        {EIO, "The file could not be made."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        OpenHooks hooks;
        hooks.refuseNewFiles(QFile::encodeName(folder).toStdString(), c.error);
        ExpectTheStartRefused(folder + "/timed.csv", c.why);
        EXPECT_EQ(Entries(folder), QStringList{});
    }

    // In Chinese.
    LanguageIndex = 0;
    OpenHooks hooks;
    hooks.refuseNewFiles(QFile::encodeName(folder).toStdString(), ENOSPC);
    testenv::Ui().expectBox(QStringLiteral("请设置文件路径！"));
    testenv::Ui().expectFile(folder + "/timed.csv", 2);
    testenv::Ui().expectBox(
        QStringLiteral("数据保存失败！\n磁盘已满，或该文件夹中的文件数已达上限。"));
    Click("Start");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(testenv::Ui().boxes().back().title, QStringLiteral("保存"));
    EXPECT_FALSE(AcquisitionRunning);
}

// A failed append says why, below its own text and in the same language, as a timed-save file
// that cannot be made does: the driver refused the write, the file is gone, another program
// wrote into it (as the system told, or as the file's length tells where the system gives no
// notices), or the disk gave back other bytes than were written.
TEST_F(TimedSavingTest, AFailedAppendSaysWhy) {
    const QString folder = testenv::TempFolder() + "/why";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const struct {
        const char* what;
        // Makes the next append fail and calls append, which makes it.
        std::function<void(const std::function<void()>& append)> fault;
        bool noNotices;
        bool chinese;
        QString why;
    } cases[] = {
        {"the driver refused the write",
         [&](const std::function<void()>& append) {
             const RefusedWrite refused(folder, 0, EPERM);
             append();
             EXPECT_TRUE(refused.refused());
         },
         false, false, "The disk's driver refused the write."},
        {"the file deleted",
         [&](const std::function<void()>& append) {
             ASSERT_TRUE(QFile::remove(path));
             append();
         },
         false, true,
         QStringLiteral("无法再访问该文件：U盘可能已被拔出，或文件已被删除、重命名或替换。")},
        {"another program's line",
         [&](const std::function<void()>& append) {
             filechecks::AppendAsShell(path, "checked\n");
             append();
         },
         false, false,
         "Another program wrote into the file or cut it: the file was left as that program made "
         "it."},
        {"another program's line, the system giving no notices",
         [&](const std::function<void()>& append) {
             filechecks::AppendAsShell(path, "checked\n");
             append();
         },
         true, false,
         "The file's length is not what was written to it: another program or the disk's driver "
         "changed it."},
        {"other bytes given back",
         [&](const std::function<void()>& append) {
             const UnstoredWrite unstored(folder, 0, [](off_t, const QByteArray& bytes) {
                 return QByteArray(bytes.size(), '\0');
             });
             append();
             EXPECT_TRUE(unstored.unstored());
         },
         false, false,
         "The disk gave back other bytes than were written: the stick may be full or failing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<OpenHooks> hooks;
        if (c.noNotices) {
            hooks.emplace();
            hooks->refuseNotices(EMFILE, 0);
        }
        StartAndAppend(path);
        for (int k = 0; k < 10; ++k)
            Tick();
        LanguageIndex = c.chinese ? 0 : 1;
        const QString text =
            (c.chinese ? QStringLiteral("定时保存失败，请手动保存数据！")
                       : QStringLiteral("Timer save failed,please save data by manual!")) +
            '\n' + c.why;
        testenv::Ui().expectBox(text);
        c.fault([&] { window->TimerSaveTimer_Timer(); });
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        EXPECT_EQ(testenv::Ui().boxes().back().text, text);
        EXPECT_FALSE(window->TimerSaveTimer->isActive());
        LanguageIndex = 1;
        testenv::Ui().expectBox("Save data? ", Answer::No);
        EXPECT_LT(TickWhileRunning(500), 500);
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        for (const QString& name : Entries(folder))
            QFile::remove(folder + "/" + name);
    }
}

// A line another program adds to the file while a failed append is taken back stays there, and
// the warning says so after why the append failed.
TEST_F(TimedSavingTest, ALineAddedWhileAFailedAppendIsTakenBackIsToldAndKept) {
    FullDisk disk;
    const QString path = disk.folder() + "/timed.csv";
    StartAndAppend(path);
    for (int k = 0; k < 40; ++k)
        Tick();
    // Room for part of the append: on the limit of a file's size, that is a size.
    disk.fill(disk.mounted() ? 8 : Contents(path).size() + 100);
    const QString text =
        "Timer save failed,please save data by manual!\n" +
        QString(disk.mounted() ? "The disk is full." : "The file is as long as the disk allows.") +
        "\nAnother program added to the file as this append was taken back: the "
        "file was left as that program made it.";
    testenv::Ui().expectBox(text);
    QByteArray left;
    {
        // Asked by the append's open, then by the take-back's, then for the length it cuts to.
        const AfterLengthAsked asked(disk.folder(), 3, [&] {
            disk.free();
            filechecks::AppendAsShell(path, "checked\n");
            left = Contents(path);
        });
        window->TimerSaveTimer_Timer();
        ASSERT_TRUE(asked.called());
    }
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(testenv::Ui().boxes().back().text, text);
    EXPECT_TRUE(left.endsWith("checked\n"));
    EXPECT_TRUE(Contents(path) == left);
    testenv::Ui().expectBox("Save data? ", Answer::No);
    EXPECT_LT(TickWhileRunning(500), 500);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// A run cut off in the middle of an append (the program killed) leaves part of it in the file,
// which the next start cuts away. A line another program adds to the file while that start reads
// the run back is never cut with it: the file is left as that program made it, and the pane says
// so, in red and in either language.
TEST_F(TimedSavingTest, TheNextStartLeavesALineAddedAsItTakesBackAnUnfinishedAppendAndSaysSo) {
    const QString folder = testenv::TempFolder() + "/killed";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    QByteArray append;
    for (int k = 0; k < 100; ++k)
        append += "2024-05-01 10:00:" + QByteArray::number(k) + ",1.25\r\n";
    Write(path, run + append.left(1024 - run.size()));
    platform::files::UnfinishedAppend unfinished;
    unfinished.committed = run.size();
    unfinished.committedDigest = platform::files::DigestOf(run.constData(), run.size());
    unfinished.add(append.constData(), append.size());
    {
        platform::files::JournalEntry record;
        ASSERT_TRUE(record.addRun(QFile::encodeName(path).toStdString()));
        ASSERT_TRUE(record.markAppend(unfinished));
        record.abandon();
    }
    QByteArray left;
    timersHeld.reset();
    window = std::make_unique<frmMain>();
    testenv::Ui().expectBox("USB connected! ");
    wizardscript::ExpectWizardCancelled();
    {
        const AfterLengthAsked asked(folder, 1, [&] {
            filechecks::AppendAsShell(path, "checked\n");
            left = Contents(path);
        });
        window->MDIForm_Load();
        ASSERT_TRUE(asked.called());
    }
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_TRUE(left.endsWith("checked\n"));
    EXPECT_EQ(Contents(path), left);
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    EXPECT_TRUE(window->msgFrm()->Text().contains(
        "The timed-save file " + path +
        " was left as another program made it: an unfinished append in it could not be taken "
        "back."))
        << window->msgFrm()->Text().toStdString();
    EXPECT_EQ(window->msgFrm()->Colour(), QColor(255, 0, 0));
    LanguageIndex = 0;
    window->msgFrm()->SetLogLanguage();
    EXPECT_TRUE(window->msgFrm()->Text().contains(
        QStringLiteral("定时保存文件 %1 已按其他程序改动后的样子保留").arg(path)));
}

// On a FAT stick whose folder holds as many files as it can, the start says why the timed-save
// file could not be made and does not go on, leaving nothing on the stick; with room made, the
// run starts and saves every reading into it.
TEST_F(TimedSavingTest, AFatFolderThatHoldsNoMoreFilesIsToldAtTheStart) {
    FuseMount stick(FuseMount::Kind::Vfat);
    SKIP_WITHOUT_MOUNT(stick);
    // Long names first, each taking many of the folder's entries, then short ones for the rest:
    // few files fill it.
    QStringList filled;
    for (const bool longNames : {true, false}) {
        for (int k = 0;; ++k) {
            ASSERT_LT(k, 1000) << "the folder took every file";
            const QString number = QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
            const QString name =
                longNames ? (number + ' ').repeated(59) + "run.txt" : 'S' + number + ".TXT";
            QFile file(stick.folder() + "/" + name);
            if (!file.open(QIODevice::WriteOnly)) break;
            filled << name;
        }
    }
    filled.sort();
    const QString path = stick.folder() + "/timed.csv";
    ExpectTheStartRefused(path, "The folder takes no new file");
    QStringList left = Entries(stick.folder());
    left.sort();
    EXPECT_EQ(left, filled);

    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(QFile::remove(stick.folder() + "/" + filled.takeFirst()));
    ChooseTimedFile(path, 2);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    RunToItsEnd();
    EXPECT_EQ(Lines(path), 300);
}

// On a stick that ignores capitals, the timed-save file chosen again in other capitals by Save
// Data As or by a graph's Save Picture is refused, and the file keeps one line for each reading.
TEST_F(TimedSavingTest, TheTimedSaveFileInOtherCapitalsIsRefusedByEverySaveCommand) {
    for (const FuseMount::Kind kind : kStickKinds) {
        SCOPED_TRACE(FuseMount::Name(kind));
        FuseMount stick(kind);
        SKIP_WITHOUT_MOUNT(stick);
        const QString path = stick.folder() + "/TIMED2.CSV";
        StartAndAppend(path);
        const QString refused = "Timed saving is writing this file, please choose another one!";

        testenv::Ui().expectBox("Save data? ", Answer::Yes);
        testenv::Ui().expectFile(stick.folder() + "/timed2.csv", 3);
        testenv::Ui().expectBox(refused);
        window->mnuDataSaveAs_Click();

        window->FormToolbar_ButtonClick("Graph");
        ASSERT_TRUE(GraphWindows[0]);
        testenv::Ui().expectFile(stick.folder() + "/Timed2.csv");
        testenv::Ui().expectBox(refused);
        GraphWindows[0]->SavePic_Button_Click();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

        RunToItsEnd();
        EXPECT_EQ(Lines(path), 300);
        EXPECT_EQ(Lines(path), SampleRingCount);
        EXPECT_EQ(Entries(stick.folder()), QStringList{"TIMED2.CSV"});
        UnloadGraphWindows();
    }
}

// Print writes its PDF file whole, so it never prints into the timed-save file, by whatever name
// the print dialog is given: other capitals on a stick, a symbolic or a hard link. Nothing is
// printed, and the run goes on appending to the file. Another file there is asked about once,
// by the print dialog itself, and written over only on Yes.
TEST_F(TimedSavingTest, PrintRefusesTheTimedSaveFileAndAsksOnceBeforeWritingOverAnother) {
    const QString refused = "Timed saving is writing this file, please choose another one!";
    const QString disk = testenv::TempFolder() + "/print";
    ASSERT_TRUE(QDir().mkpath(disk));
    enum class Outcome { Refused, WrittenOver, Kept };
    const auto other = [](const QString& folder) {
        Write(folder + "/other.pdf", "the user's own");
    };
    const struct {
        const char* what;
        std::optional<FuseMount::Kind> stick;
        const char* printed;
        std::function<void(const QString& folder)> prepare;
        bool yes;
        Outcome outcome;
    } cases[] = {
        {"vfat, other capitals", FuseMount::Kind::Vfat, "TIMED.CSV", {}, true, Outcome::Refused},
        {"exFAT, other capitals", FuseMount::Kind::Exfat, "Timed.Csv", {}, true, Outcome::Refused},
        {"a symbolic link", std::nullopt, "link.pdf",
         [](const QString& folder) {
             ASSERT_TRUE(QFile::link(folder + "/timed.csv", folder + "/link.pdf"));
         },
         true, Outcome::Refused},
        {"a hard link", std::nullopt, "hard.pdf",
         [](const QString& folder) {
             ASSERT_EQ(::link(QFile::encodeName(folder + "/timed.csv").constData(),
                              QFile::encodeName(folder + "/hard.pdf").constData()),
                       0);
         },
         true, Outcome::Refused},
        {"another file, Yes", std::nullopt, "other.pdf", other, true, Outcome::WrittenOver},
        {"another file, No", std::nullopt, "other.pdf", other, false, Outcome::Kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FuseMount> stick;
        if (c.stick) {
            stick.emplace(*c.stick);
            SKIP_WITHOUT_MOUNT(*stick);
        }
        const QString folder = stick ? stick->folder() : disk;
        const QString path = folder + "/timed.csv";
        const QString printed = folder + "/" + c.printed;
        StartAndAppend(path);
        if (c.prepare) c.prepare(folder);
        const QStringList entries = Entries(folder);
        const QByteArray timed = Contents(path);
        const QByteArray before = Contents(printed);

        QStringList boxes = PrintThroughTheDialog(printed, c.yes);
        const bool refusedLast = !boxes.isEmpty() && boxes.last() == refused;
        EXPECT_EQ(refusedLast, c.outcome == Outcome::Refused) << boxes.join(" | ").toStdString();
        if (refusedLast) boxes.removeLast();
        // One question before a file there is written over: the print dialog's own.
        EXPECT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        EXPECT_TRUE(boxes.value(0).contains(printed)) << boxes.value(0).toStdString();
        EXPECT_EQ(Entries(folder), entries);
        EXPECT_TRUE(Contents(path) == timed) << "the timed-save file was written";
        if (c.outcome == Outcome::WrittenOver) {
            EXPECT_TRUE(Contents(printed).startsWith("%PDF"));
        } else {
            EXPECT_TRUE(Contents(printed) == before) << "the file was written over";
        }

        RunToItsEnd();
        EXPECT_EQ(Lines(path), 300);
        EXPECT_EQ(Lines(path), SampleRingCount);
        for (const QString& name : Entries(disk))
            QFile::remove(disk + "/" + name);
    }
}

// A run that ends while the warning of a failed append is open (the poll goes on during it) asks
// whether to save once the warning is closed, never over it: the Enter the user meant for the
// warning closes the warning.
TEST_F(TimedSavingTest, TheRunsEndAsksToSaveOnlyOnceTheWarningOfAFailedAppendIsClosed) {
    const QString folder = testenv::TempFolder() + "/warned";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    StartAndAppend(path);
    ASSERT_TRUE(QFile::remove(path));
    for (int k = 0; k < 10; ++k)
        Tick();

    QStringList boxes;
    testenv::RealDialogs real([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        boxes << box->text();
        if (boxes.size() == 1) {
            // Under the warning the meter finishes the run, and the poll reads it all.
            TickWhileRunning(60);
            EXPECT_EQ(SampleRingCount, 300);
            EXPECT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        }
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(box->isVisible());
    });
    window->TimerSaveTimer_Timer();
    const QString warning =
        "Timer save failed,please save data by manual!\nThe file can no longer be reached: the "
        "stick may have been pulled out, or the file deleted, renamed or replaced.";
    ASSERT_EQ(boxes, QStringList{warning});
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
    EXPECT_LT(TickWhileRunning(10), 10);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(boxes, QStringList({warning, "Save data? "}));
}

}  // namespace
