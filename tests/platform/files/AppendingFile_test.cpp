// Appending to the file of a run: only onto the file as the run left it, synced, on every kind of
// file system, never noticed by the file's readers, with nothing torn left by a kill, and never
// in place of the file once it is gone.

#include "platform/files/AppendingFile.h"
#include "platform/files/FileOutput.h"
#include "tests/platform/files/Saves.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FullDisk.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/OpenHooks.h"
#include "tests/support/SyncLog.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::files::AppendFailure;
using platform::files::AppendFault;
using platform::files::AppendingFile;
using platform::files::AppendTarget;
using platform::files::IsAppendTarget;
using platform::files::RemoveLeftovers;
using platform::files::ReplacingFile;
using saves::Append;
using saves::FolderOn;
using saves::Replace;

ino_t Inode(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The lines of an append of 40 readings, one a second.
QByteArray FortyLines() {
    QByteArray lines;
    for (int k = 0; k < 40; ++k)
        lines += "2024-05-01 10:00:" + QByteArray::number(10 + k) + ",1.25\r\n";
    return lines;
}

// Writes bytes over the file at path from its start, or from at, in place: neither cut nor made
// anew, as dd conv=notrunc, a file opened "r+b", or an editor that writes its text back in place
// do.
void WriteInPlace(const QString& path, const QByteArray& bytes, off_t at = 0) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.constData(), bytes.size(), at), bytes.size());
    ::close(fd);
}

// What a file system that said it took a write whole and synced it stored instead, and whether
// the append can then be taken back (or the file is left as the file system left it).
struct Unstored {
    const char* what;
    std::function<QByteArray(off_t at, const QByteArray& bytes)> stored;
    bool takenBack;
};

std::vector<Unstored> UnstoredWrites() {
    // The bytes from the file's last sector boundary on, as what was written ends there.
    const auto lastSector = [](off_t at, const QByteArray& bytes) {
        return (at + bytes.size() - 1) / 512 * 512 - at;
    };
    return {
        {"all but its last bytes", [](off_t, const QByteArray& bytes) { return bytes.chopped(30); },
         true},
        {"zeros for its last sector",
         [=](off_t at, const QByteArray& bytes) {
             const qsizetype from = lastSector(at, bytes);
             return bytes.left(from) + QByteArray(bytes.size() - from, '\0');
         },
         true},
        {"other bytes in its last sector",
         [=](off_t at, const QByteArray& bytes) {
             const qsizetype from = lastSector(at, bytes);
             return bytes.left(from) + QByteArray(bytes.size() - from, 'x');
         },
         false},
    };
}

// Another program that writes the file in place keeps its inode. Between the run's appends no
// other program may write into its file at all: any write fails every later append, wherever it
// went and whatever it left, and nothing of the file is cut or written.
TEST(AppendingFile, GoesOnOnlyOntoTheFileAsTheRunLeftIt) {
    const QString path = testenv::TempFolder() + "/timed.csv";
    // More than a few KiB, in two appends.
    const QByteArray longLine = QByteArray(5000, 'a') + "\r\n";
    const QByteArray run = longLine + "1,2\r\n";
    QByteArray inTheLongLine = run;
    inTheLongLine[3000] = 'b';
    QByteArray nearTheStart = run;
    nearTheStart.replace(100, 8, "dd wrote");
    const struct {
        const char* what;
        QByteArray written;
        bool inPlace;  // written over from the start, or made empty and written
    } cases[] = {
        {"whole lines added", run + "3,4\r\n", false},
        {"a torn line added", run + "3,", false},
        {"another file, longer", "%PDF-1.4\n" + QByteArray(6000, 'p'), false},
        {"the same length, its last line other", run.left(run.size() - 3) + "9\r\n", false},
        {"the same length, a byte of the first append other", inTheLongLine, false},
        {"shorter, whole lines", longLine, false},
        {"shorter, torn", run.left(run.size() - 3), false},
        {"emptied", "", false},
        {"8 bytes near the start written in place", nearTheStart, true},
        {"its own bytes written back in place", run, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, longLine));
        ASSERT_TRUE(Append(target, "1,2\r\n"));
        const ino_t inode = Inode(path);
        if (c.inPlace) {
            WriteInPlace(path, c.written);
        } else {
            Write(path, c.written);
        }
        ASSERT_EQ(Inode(path), inode);
        for (int again = 0; again < 2; ++again) {
            AppendingFile file(target);
            errno = 0;
            EXPECT_FALSE(file.open());
            EXPECT_EQ(errno, ESTALE);
        }
        EXPECT_EQ(Contents(path), c.written);
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// A program that writes into the file while an append makes its lines, up to the moment the
// append's own write goes out, is told as one between appends: that append fails and every later
// one, and nothing more is written into the file, nor anything of it cut.
TEST(AppendingFile, AWriteWhileTheLinesAreMadeIsTold) {
    const QString path = testenv::TempFolder() + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    // Enough for a part of the append to go out on its own.
    QByteArray manyLines;
    while (manyLines.size() < (5 << 20))
        manyLines += "2024-05-01 10:00:00,1.25\r\n";
    const struct {
        const char* what;
        QByteArray before;  // handed to the append before the other program writes
        QByteArray after;   // and after
    } cases[] = {
        {"before its first lines", "", "5,6\r\n"},
        {"between its lines", "5,6\r\n", "7,8\r\n"},
        {"after its last lines", "5,6\r\n7,8\r\n", ""},
        {"after its first part went out", manyLines, "7,8\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, run));
        AppendingFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(c.before.constData(), c.before.size()));
        // What the file holds written back in place: its length stays as the run left it.
        const QByteArray left = Contents(path);
        WriteInPlace(path, left);
        errno = 0;
        EXPECT_FALSE(file.write(c.after.constData(), c.after.size()) && file.commit());
        EXPECT_EQ(errno, ESTALE);
        EXPECT_TRUE(Contents(path) == left);
        EXPECT_FALSE(Append(target, "9,9\r\n"));
        EXPECT_TRUE(Contents(path) == left);
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// Another program's line (>>) or cut in the moment of an append's own write, on the local disk,
// where the system keeps the file's length: never is anything written over that program's bytes
// or what its cut left, and the append and every later one fail.
TEST(AppendingFile, AnotherProgramsLineOrCutInTheMomentOfTheWriteIsToldAndKept) {
    const QString folder = testenv::TempFolder() + "/disk";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const saves::OtherWrite& other : saves::OtherWrites()) {
        SCOPED_TRACE(other.what);
        saves::ExpectToldAndKept(other, folder, folder + "/timed.csv");
    }
}

TEST(AppendingFile, AShortWriteNeverSplitsALineAroundAnotherProgramsLineOrCut) {
    const QString folder = testenv::TempFolder() + "/disk";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const saves::OtherWriteInAShortWrite& other : saves::OtherWritesInAShortWrite()) {
        SCOPED_TRACE(other.what);
        saves::ExpectAShortWriteSplitsNoLine(other, folder, folder + "/timed.csv");
    }
}

// A line another program adds while a failed append is taken back, once the take-back has found
// the file's length, or right after the length it cuts to was asked of the file system, is never
// cut away with the append: the file is left as that program made it, the append says so, and
// every later append fails.
TEST(AppendingFile, ALineAddedWhileAFailedAppendIsTakenBackIsNeverCut) {
    const struct {
        const char* what;
        // The file's length asked of its file system so often since the append's open when the
        // line comes: by the take-back's open, for the length it cuts from, which it then reads
        // back, and again before the cut.
        int asked;
    } cases[] = {
        {"as the take-back reads the file back", 2},
        {"right before the cut", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FullDisk disk;
        const QString path = disk.folder() + "/timed.csv";
        const QByteArray note = "checked by hand\n";
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, "1,2\r\n"));
        disk.fill(8);
        QByteArray left;
        {
            AppendingFile file(target);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.write(QByteArray(100000, 'x').constData(), 100000));
            const AfterLengthAsked asked(disk.folder(), c.asked, [&] {
                disk.free();
                filechecks::AppendAsShell(path, note);
                left = Contents(path);
            });
            EXPECT_FALSE(file.commit());
            ASSERT_TRUE(asked.called());
            EXPECT_TRUE(file.failure().leftToAnother);
        }
        EXPECT_TRUE(left.startsWith("1,2\r\nx") && left.endsWith("x" + note));
        EXPECT_TRUE(Contents(path) == left);
        EXPECT_FALSE(Append(target, "5,6\r\n"));
        EXPECT_TRUE(Contents(path) == left);
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// Another program that cuts the file or writes into it while an append reads back what it wrote
// is told as that program, not as a disk that gave back other bytes: the append fails with the
// file left as that program made it, and every later append fails. Where the system gives no
// notices, a cut is told by the file's length.
TEST(AppendingFile, AnotherProgramsWriteDuringTheReadBackIsToldAsItsOwn) {
    const QString folder = testenv::TempFolder() + "/disk";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    const QByteArray lines = FortyLines();
    const auto writeOverTheEnd = [&] {
        WriteInPlace(path, "9\r\n", run.size() + lines.size() - 3);
    };
    const struct {
        const char* what;
        std::function<void()> write;
        bool notices;
        AppendFault fault;
    } cases[] = {
        {"a cut", [&] { filechecks::CutLast(path, 3); }, true, AppendFault::AnotherWrote},
        {"its last line written over in place", writeOverTheEnd, true, AppendFault::AnotherWrote},
        {"a cut, the system giving no notices", [&] { filechecks::CutLast(path, 3); }, false,
         AppendFault::LengthDiffers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenHooks hooks;
        if (!c.notices) hooks.refuseNotices(EMFILE, 0);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, run));
        QByteArray left;
        {
            // The open's look at the run's last bytes is the first read, the read-back the next.
            const BeforeRead reading(folder, 2, [&] {
                c.write();
                left = Contents(path);
            });
            AppendingFile file(target);
            errno = 0;
            EXPECT_FALSE(file.open() && file.write(lines.constData(), lines.size()) &&
                         file.commit());
            EXPECT_EQ(errno, ESTALE);
            EXPECT_EQ(file.failure().fault, c.fault);
            ASSERT_TRUE(reading.called());
        }
        EXPECT_TRUE(Contents(path) == left);
        EXPECT_FALSE(Append(target, "5,6\r\n"));
        EXPECT_TRUE(Contents(path) == left);
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// A program that starts under a file-size limit (ulimit -f, a service's limit) goes on when an
// append reaches it: the write fails with EFBIG and the append says so, rather than the system
// ending the program with SIGXFSZ. Run in a process of its own, which the signal would end.
TEST(AppendingFile, AnAppendPastTheFileSizeLimitFailsWithoutEndingTheProgram) {
    const QString path = testenv::TempFolder() + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal as a program starts with it.
        std::signal(SIGXFSZ, SIG_DFL);
        platform::files::IgnoreFileSizeSignal();
        AppendTarget target;
        if (!target.start(path) || !Append(target, run)) _exit(2);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = static_cast<rlim_t>(run.size() + 100);
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) _exit(3);
        AppendingFile file(target);
        const bool appended =
            file.open() && file.write(QByteArray(1000, 'x').constData(), 1000) && file.commit();
        const AppendFailure failure = file.failure();
        setrlimit(RLIMIT_FSIZE, &before);
        target.end();
        _exit(!appended && failure.fault == AppendFault::Refused && failure.error == EFBIG ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(path), run);
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// Where the system gives no notices of writes (the user's inotify instances or watches used up),
// the run says so and appends as ever, telling another program's line by the file's length.
TEST(AppendTarget, TellsWhetherTheSystemWatchesItsFile) {
    const QString path = testenv::TempFolder() + "/timed.csv";
    const struct {
        const char* what;
        int instances;
        int watches;
    } cases[] = {
        {"notices given", 0, 0},
        {"the user's instances used up", EMFILE, 0},
        {"the user's watches used up", 0, ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenHooks hooks;
        hooks.refuseNotices(c.instances, c.watches);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        EXPECT_EQ(target.watches(), c.instances == 0 && c.watches == 0);
        ASSERT_TRUE(Append(target, "1,2\r\n"));
        filechecks::AppendAsShell(path, "a note\n");
        EXPECT_FALSE(Append(target, "3,4\r\n"));
        EXPECT_EQ(Contents(path), "1,2\r\na note\n");
    }
}

// Programs that only look at the file between the run's appends leave it the run's: one that
// follows it as tail -f does, a spreadsheet that opens it for reading and writing and closes it
// unwritten, the print dialog that opens it to append and closes it unwritten, a mapping read.
TEST(AppendingFile, ReadersOfTheFileNeverFailAnAppend) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        const QString path = FolderOn(fs, hooks) + "/timed.csv";
        const QByteArray native = QFile::encodeName(path);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        const int follower = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(follower, 0);
        QByteArray lines;
        QByteArray followed;
        for (int k = 0; k < 4; ++k) {
            const QByteArray line = QByteArray::number(k) + ",2\r\n";
            ASSERT_TRUE(Append(target, line));
            lines += line;
            char buffer[256];
            for (ssize_t got; (got = ::read(follower, buffer, sizeof buffer)) > 0;)
                followed.append(buffer, got);
            EXPECT_EQ(Contents(path), lines);
            for (const int flags : {O_RDWR, O_WRONLY | O_APPEND}) {
                const int fd = ::open(native.constData(), flags | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                ::close(fd);
            }
            const int mapped = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            void* map = ::mmap(nullptr, static_cast<std::size_t>(lines.size()), PROT_READ,
                               MAP_SHARED, mapped, 0);
            ASSERT_NE(map, MAP_FAILED);
            EXPECT_EQ(QByteArray(static_cast<const char*>(map), lines.size()), lines);
            ::munmap(map, static_cast<std::size_t>(lines.size()));
            ::close(mapped);
        }
        ::close(follower);
        EXPECT_EQ(followed, lines);
        EXPECT_EQ(Contents(path), lines);
    }
}

// A run killed at any call of its start or of its appends, a line of the last in two writes: the
// file then holds an earlier run's file, or ends with the lines appended before the last append,
// or with the whole of it, never with a torn line, and nothing of the run stays in the journal
// after the next save into the folder or the next start.
TEST(AppendingFile, ARunKilledAtAnyCallLeavesNoTornLineAfterTheNextSaveOrStart) {
    const QString folder = testenv::TempFolder();
    const QString path = folder + "/timed.csv";
    const QByteArray earlier = "an earlier run\r\n";
    const QByteArray before = "1,2\r\n3,4\r\n";
    const QByteArray after = before + "5,6\r\n7,8\r\n";
    Write(path, earlier);
    const auto run = [&] {
        AppendTarget target;
        AppendingFile file(target);
        return target.start(path) && Append(target, before) && file.open() &&
               file.write("5,6\r\n7,", 7) && file.write("8\r\n", 3) && file.commit();
    };
    int endedBefore = 0;
    int endedAfter = 0;
    const int kills = killedsaves::KillAtEveryCall(run, [&](int call) {
        SCOPED_TRACE(call);
        if (call % 2 == 0) {
            RemoveLeftovers();
        } else {
            ASSERT_TRUE(Replace(folder + "/other", "saved"));
        }
        const QByteArray now = Contents(path);
        EXPECT_TRUE(now == earlier || now == "" || now == before || now == after)
            << now.toStdString();
        endedBefore += now == before;
        endedAfter += now == after;
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
        Write(path, earlier);
    });
    EXPECT_GT(kills, 10);
    EXPECT_GT(endedBefore, 0);
    EXPECT_GT(endedAfter, 0);
}

TEST(AppendingFile, AppendsOnEveryKindOfFileSystem) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        const QString path = FolderOn(fs, hooks) + "/timed.csv";
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        for (const QByteArray& line : {QByteArray("1,2\r\n"), QByteArray("3,4\r\n")})
            ASSERT_TRUE(Append(target, line));
        EXPECT_EQ(Contents(path), "1,2\r\n3,4\r\n");
    }
}

TEST(AppendingFile, TheStartEmptiesTheFileDurablyAndEachAppendSyncsItsRecordAndWhatItAdded) {
    const QString path = testenv::TempFolder() + "/timed.txt";
    Write(path, "an earlier run\r\n");
    AppendTarget target;
    {
        const SyncLog log;
        ASSERT_TRUE(target.start(path));
        EXPECT_TRUE(log.DurablyReplaced(path));
    }
    EXPECT_EQ(Contents(path), "");
    const QStringList records = Entries(testenv::JournalFolder());
    ASSERT_EQ(records.size(), 1);
    const ino_t record = Inode(testenv::JournalFolder() + "/" + records[0]);
    // The run's record, then the file: one sync each, and no folder's.
    for (const QByteArray& line : {QByteArray("a\r\n"), QByteArray("b\r\n")}) {
        const SyncLog log;
        ASSERT_TRUE(Append(target, line));
        const std::vector<SyncLog::Event> events = log.events();
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].kind, SyncLog::Event::Sync);
        EXPECT_EQ(events[0].inode, record);
        EXPECT_EQ(events[1].kind, SyncLog::Event::Sync);
        EXPECT_EQ(events[1].inode, Inode(path));
    }
    EXPECT_EQ(Contents(path), "a\r\nb\r\n");
    target.end();
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

TEST(AppendingFile, AFailedOrUncommittedAppendIsTakenBack) {
    FullDisk disk;
    const QString path = disk.folder() + "/timed.csv";
    AppendTarget target;
    ASSERT_TRUE(target.start(path));
    ASSERT_TRUE(Append(target, "1,2\r\n"));
    disk.fill(8);
    {
        AppendingFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_FALSE(file.write(QByteArray(100000, 'x').constData(), 100000) && file.commit());
    }
    disk.free();
    EXPECT_EQ(Contents(path), "1,2\r\n");
    {
        AppendingFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("5,6\r\n", 5));
    }
    EXPECT_EQ(Contents(path), "1,2\r\n");
    ASSERT_TRUE(Append(target, "3,4\r\n"));
    EXPECT_EQ(Contents(path), "1,2\r\n3,4\r\n");
    target.end();
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// A write the file system says it took whole and synced while it stored fewer bytes or other
// ones at the end (fusefat on a full stick) fails the append as a failed sync does: what can be
// told the append's is taken back, and the file is never taken for the run's after it.
TEST(AppendingFile, AWriteTheFileSystemDidNotStoreFailsTheAppend) {
    const QString folder = testenv::TempFolder() + "/stick";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    const QByteArray lines = FortyLines();
    for (const Unstored& c : UnstoredWrites()) {
        SCOPED_TRACE(c.what);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, run));
        QByteArray stored;
        {
            const UnstoredWrite unstored(folder, 0, [&](off_t at, const QByteArray& bytes) {
                stored = c.stored(at, bytes);
                return stored;
            });
            EXPECT_FALSE(Append(target, lines));
            ASSERT_TRUE(unstored.unstored());
        }
        const QByteArray left = c.takenBack ? run : run + stored;
        EXPECT_EQ(Contents(path), left);
        if (c.takenBack) {
            EXPECT_TRUE(Append(target, "5,6\r\n"));
            EXPECT_EQ(Contents(path), run + "5,6\r\n");
        } else {
            EXPECT_FALSE(Append(target, "5,6\r\n"));
            EXPECT_EQ(Contents(path), left);
        }
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// Another program that opens the file while an append looks at it can leave the system telling
// an earlier length, or zeros, for a moment (fusefat with cp, cat or tail -f busy on the file):
// the open's look at the run's last bytes and the read-back of the append's last piece are asked
// again a few times within a moment. The append fails only where the file keeps giving back other
// bytes: at the open nothing is written, and after the sync the append is taken back, as zeros
// are.
TEST(AppendingFile, AFileThatLooksOtherwiseOnlyForAMomentFailsNoAppend) {
    const QString folder = testenv::TempFolder() + "/stick";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    const QByteArray lines = FortyLines();
    const struct {
        const char* what;
        bool atOpen;  // the run's last bytes, or the append's
        RacedRead::Answer answer;
        int reads;    // answered so
        int failure;  // errno of the append's failure; 0: stored
    } cases[] = {
        {"the read-back: end of file once", false, RacedRead::Answer::EndOfFile, 1, 0},
        {"the read-back: zeros once", false, RacedRead::Answer::Zeros, 1, 0},
        {"the read-back: end of file three times", false, RacedRead::Answer::EndOfFile, 3, 0},
        {"the read-back: zeros whenever asked", false, RacedRead::Answer::Zeros, 1000, EIO},
        {"the open: end of file once", true, RacedRead::Answer::EndOfFile, 1, 0},
        {"the open: zeros twice", true, RacedRead::Answer::Zeros, 2, 0},
        {"the open: zeros whenever asked", true, RacedRead::Answer::Zeros, 1000, ESTALE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, run));
        const platform::time::Millis before = testenv::Clock().ticks();
        {
            const RacedRead raced(folder, c.atOpen ? 0 : run.size(), c.answer, c.reads);
            AppendingFile file(target);
            errno = 0;
            EXPECT_EQ(file.open() && file.write(lines.constData(), lines.size()) && file.commit(),
                      c.failure == 0);
            if (c.failure == 0) {
                EXPECT_EQ(raced.raced(), c.reads);
            } else {
                EXPECT_GT(raced.raced(), 1);
                EXPECT_EQ(errno, c.failure);
            }
        }
        // Asked again within a moment, on the program's clock.
        EXPECT_LT(testenv::Clock().ticks() - before, 500);
        const QByteArray left = c.failure == 0 ? run + lines : run;
        EXPECT_EQ(Contents(path), left);
        EXPECT_TRUE(Append(target, "5,6\r\n"));
        EXPECT_EQ(Contents(path), left + "5,6\r\n");
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// An append of more than a few MiB goes out in parts: a part that the file system said it took
// whole and synced while it stored fewer bytes or other ones is found when that part is read back,
// while its bytes are at hand. Nothing after it is written, and what can be told the append's is
// taken back: the file never ends in a torn line of the append.
TEST(AppendingFile, APartOfALongAppendThatWasNotStoredIsTakenBack) {
    const QString folder = testenv::TempFolder() + "/stick";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    const QByteArray run = "1,2\r\n3,4\r\n";
    // Two parts and more, handed over in blocks as the timed save hands them.
    QByteArray manyLines;
    for (int k = 0; manyLines.size() < (9 << 20); ++k)
        manyLines += "2024-05-01 10:00:00," + QByteArray::number(k) + "\r\n";
    constexpr qsizetype Block = 1 << 16;
    for (const Unstored& c : UnstoredWrites()) {
        SCOPED_TRACE(c.what);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, run));
        QByteArray stored;
        {
            const UnstoredWrite unstored(folder, 0, [&](off_t at, const QByteArray& bytes) {
                stored = c.stored(at, bytes);
                return stored;
            });
            AppendingFile file(target);
            ASSERT_TRUE(file.open());
            bool written = true;
            for (qsizetype at = 0; written && at < manyLines.size(); at += Block)
                written =
                    file.write(manyLines.constData() + at,
                               static_cast<std::size_t>(std::min(Block, manyLines.size() - at)));
            EXPECT_FALSE(written && file.commit());
            ASSERT_TRUE(unstored.unstored());
            // The first part, not the append.
            EXPECT_LT(stored.size(), manyLines.size() / 2);
        }
        const QByteArray left = c.takenBack ? run : run + stored;
        EXPECT_TRUE(Contents(path) == left);
        EXPECT_EQ(Append(target, "5,6\r\n"), c.takenBack);
        EXPECT_TRUE(Contents(path) == (c.takenBack ? run + "5,6\r\n" : left));
        target.end();
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

TEST(AppendingFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
    const QString folder = testenv::TempFolder();
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QString("/dev/zero"), folder}) {
        AppendTarget target;
        EXPECT_FALSE(target.start(path)) << path.toStdString();
        AppendingFile file(target);
        EXPECT_FALSE(file.open()) << path.toStdString();
    }
}

// Once the path no longer names the file the run has been appending to, every append fails and
// nothing is made in its place: the file gone, another file there, the file cut shorter than what
// was appended, or its folder another one (the mount point of a stick pulled out).
TEST(AppendingFile, FailsOnceThePathNoLongerNamesTheFileItAppendedTo) {
    const QString folder = testenv::TempFolder() + "/stick";
    const QString path = folder + "/timed.csv";
    const QString aside = testenv::TempFolder() + "/aside";
    const QByteArray lines = "1,2\r\n3,4\r\n";
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList left;  // in the folder afterwards
    } cases[] = {
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }, {}},
        {"renamed", [&] { ASSERT_TRUE(QFile::rename(path, folder + "/kept.csv")); }, {"kept.csv"}},
        {"replaced",
         [&] {
             Write(folder + "/new", lines + "5,6\r\n");
             ASSERT_EQ(::rename(QFile::encodeName(folder + "/new").constData(),
                                QFile::encodeName(path).constData()),
                       0);
         },
         {"timed.csv"}},
        {"cut short", [&] { Write(path, "1,2\r\n"); }, {"timed.csv"}},
        {"folder pulled out",
         [&] {
             ASSERT_TRUE(QDir().rename(folder, aside));
             ASSERT_TRUE(QDir().mkpath(folder));
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        QDir(aside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, "1,2\r\n"));
        ASSERT_TRUE(Append(target, "3,4\r\n"));
        c.change();
        for (int again = 0; again < 2; ++again) {
            AppendingFile file(target);
            EXPECT_FALSE(file.open());
        }
        EXPECT_EQ(Entries(folder), c.left);
        if (QFileInfo::exists(aside)) {
            EXPECT_EQ(Contents(aside + "/timed.csv"), lines);
        }
    }
}

// While a run appends to a file, no save replaces it, whatever name it is reached by; once the
// run lets it go, it is a file like any other.
TEST(AppendTarget, NoSaveReplacesTheFileARunAppendsTo) {
    const QString folder = testenv::TempFolder();
    const QString path = folder + "/Timed.csv";
    AppendTarget target;
    ASSERT_TRUE(target.start(path));
    ASSERT_TRUE(Append(target, "1,2\r\n"));
    ASSERT_TRUE(QFile::link(path, folder + "/link.csv"));
    ASSERT_EQ(link(QFile::encodeName(path).constData(),
                   QFile::encodeName(folder + "/second name.csv").constData()),
              0);
    QDir(folder).mkdir("sub");
    for (const QString& name :
         {path, folder + "/link.csv", folder + "/second name.csv", folder + "/sub/../Timed.csv"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(IsAppendTarget(name));
        errno = 0;
        EXPECT_FALSE(Replace(name, "other"));
        EXPECT_EQ(errno, EBUSY);
        ReplacingFile database(name, true);
        EXPECT_FALSE(database.open());
    }
    EXPECT_EQ(Contents(path), "1,2\r\n");
    // Another name in other capitals is another file where the file system tells capitals apart.
    EXPECT_FALSE(IsAppendTarget(folder + "/timed.csv"));
    EXPECT_TRUE(Replace(folder + "/timed.csv", "other"));
    target.end();
    EXPECT_FALSE(IsAppendTarget(path));
    EXPECT_TRUE(Replace(path, "saved over"));
    EXPECT_EQ(Contents(path), "saved over");
}

// A name is held only while it names the file held: once that is deleted, or deleted and made
// anew by another program, every save to the name works, and the run's appends fail. A second
// name of the held file still names it.
TEST(AppendTarget, ANameIsHeldOnlyWhileItNamesTheFileHeld) {
    const QString folder = testenv::TempFolder();
    QDir(folder).mkdir("sub");
    const QString path = folder + "/Timed.csv";
    const QString second = folder + "/second name.csv";
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }},
        {"deleted and made anew",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             Write(path, "another program's\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppendTarget target;
        ASSERT_TRUE(target.start(path));
        ASSERT_TRUE(Append(target, "1,2\r\n"));
        ASSERT_EQ(link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()),
                  0);
        c.change();
        for (const QString& name : {path, folder + "/sub/../Timed.csv"}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_FALSE(IsAppendTarget(name));
            EXPECT_FALSE(target.holds(QFile::encodeName(name).toStdString()));
        }
        EXPECT_TRUE(IsAppendTarget(second));
        EXPECT_FALSE(Replace(second, "other"));
        EXPECT_FALSE(Append(target, "3,4\r\n"));
        EXPECT_TRUE(Replace(path, "saved"));
        EXPECT_EQ(Contents(path), "saved");
        EXPECT_TRUE(saves::SaveDatabase(path));
        EXPECT_TRUE(Contents(path).startsWith("SQLite format 3"));
        EXPECT_EQ(Contents(second), "1,2\r\n");
        target.end();
        ASSERT_TRUE(QFile::remove(second));
    }
}

}  // namespace
