// Replacing and appending to files: whole or not at all, onto a full disk, through links, with
// the old mode, synced, on file systems with and without unnamed files, and with the leftovers of
// saves that were killed cleared away, never a file of the user's or of a save still running.

#include "platform/files/FileOutput.h"
#include "tests/platform/files/Saves.h"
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
#include <QStringDecoder>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Mode;
using filechecks::Write;
using platform::files::AppendingFile;
using platform::files::AppendTarget;
using platform::files::DigestOf;
using platform::files::IsAppendTarget;
using platform::files::IsLeftoverName;
using platform::files::JournalEntry;
using platform::files::RemoveLeftovers;
using platform::files::ReplacingFile;
using platform::files::UnfinishedAppend;
using saves::Replace;

TEST(ReplaceFile, ReplacesAFileOnlyWithACompleteOneAndNothingElse) {
    const QString folder = testenv::TempFolder();
    const QString path = folder + "/table.CSV";
    ASSERT_TRUE(Replace(path, "old"));
    ASSERT_TRUE(Replace(path, "new text"));
    EXPECT_EQ(Contents(path), "new text");
    ASSERT_TRUE(Replace(path, {}));
    EXPECT_EQ(Contents(path), "");

    EXPECT_FALSE(Replace(folder + "/missing/table.CSV", "x"));
    // A folder, a named pipe or a device in the way is not replaced.
    QDir(folder).mkdir("taken");
    EXPECT_FALSE(Replace(folder + "/taken", "x"));
    EXPECT_TRUE(QFileInfo(folder + "/taken").isDir());
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    EXPECT_FALSE(Replace(folder + "/pipe", "x"));
    EXPECT_FALSE(Replace("/dev/null", "x"));
    EXPECT_EQ(Entries(folder), (QStringList{"pipe", "table.CSV", "taken"}));
}

TEST(ReplaceFile, AFullDiskFailsTheSaveAndKeepsTheOldFileWhateverTheSize) {
    FullDisk disk;
    const QString path = disk.folder() + "/file";
    // Below and above the size a buffered writer holds back, and one that fills up partway.
    const struct {
        qint64 size;
        qint64 room;
    } cases[] = {{1, 0}, {100, 0}, {16383, 0}, {100000, 0}, {100000, 16384}};
    for (const auto& c : cases) {
        Write(path, "the old file");
        disk.fill(c.room);
        EXPECT_FALSE(Replace(path, QByteArray(c.size, 'x'))) << c.size;
        disk.free();
        EXPECT_EQ(Contents(path), "the old file") << c.size;
        EXPECT_EQ(Entries(disk.folder()), QStringList{"file"}) << c.size;
    }
}

TEST(ReplaceFile, KeepsTheModeAndWritesThroughLinksToTheirTargets) {
    const QString folder = testenv::TempFolder();
    QDir(folder).mkdir("real");
    const QString file = folder + "/real/data.txt";
    Write(file, "old");
    ASSERT_TRUE(QFile::setPermissions(
        file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // A link to a link, the second one relative to its own folder.
    ASSERT_TRUE(QFile::link("real/data.txt", folder + "/relative"));
    ASSERT_TRUE(QFile::link(folder + "/relative", folder + "/absolute"));
    ASSERT_TRUE(Replace(folder + "/absolute", "new"));
    EXPECT_EQ(Contents(file), "new");
    EXPECT_EQ(Mode(file), 0640u);
    EXPECT_TRUE(QFileInfo(folder + "/absolute").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/relative").isSymLink());

    // A link to nothing makes the file it names; a new file gets the usual mode.
    ASSERT_TRUE(QFile::link("real/made.txt", folder + "/dangling"));
    const mode_t mask = umask(022);
    ASSERT_TRUE(Replace(folder + "/dangling", "made"));
    umask(mask);
    EXPECT_EQ(Contents(folder + "/real/made.txt"), "made");
    EXPECT_EQ(Mode(folder + "/real/made.txt"), 0644u);
    EXPECT_EQ(Entries(folder + "/real"), (QStringList{"data.txt", "made.txt"}));
}

TEST(ReplaceFile, SyncsTheFileBeforeTheRenameAndTheFolderAfterIt) {
    const QString path = testenv::TempFolder() + "/synced";
    const SyncLog log;
    ASSERT_TRUE(Replace(path, "bytes"));
    EXPECT_TRUE(log.DurablyReplaced(path));
}

// A fresh folder of its own on a file system of this kind, as the hooks make it seem.
QString FolderOn(const FileSystemKind& fs, OpenHooks& hooks, const QString& more = {}) {
    const QString folder = testenv::TempFolder() + "/" + fs.what + more;
    EXPECT_TRUE(QDir().mkpath(folder));
    hooks.model(fs);
    return folder;
}

// The leftover names among a folder's entries.
QStringList Leftovers(const QString& folder) {
    QStringList names;
    for (const QString& name : Entries(folder))
        if (IsLeftoverName(name.toStdString())) names << name;
    return names;
}

TEST(ReplacingFile, EveryFileSystemGetsWholeFilesWithTheirModesAndNothingBeside) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        const QString folder = FolderOn(fs, hooks);
        const mode_t mask = umask(022);
        for (const bool named : {false, true}) {
            SCOPED_TRACE(named ? "named" : "unnamed");
            const QString path = folder + (named ? "/run.db" : "/run.txt");
            const auto save = [&](const QByteArray& bytes) {
                ReplacingFile file(path, named);
                return file.open() && file.write(bytes.constData(), bytes.size()) && file.commit();
            };
            const SyncLog log;
            ASSERT_TRUE(save("new"));
            EXPECT_TRUE(log.DurablyReplaced(path));
            ASSERT_TRUE(save("replaced"));
            EXPECT_TRUE(log.DurablyReplaced(path));
            EXPECT_EQ(Contents(path), "replaced");
        }
        umask(mask);
        EXPECT_EQ(Entries(folder), (QStringList{"run.db", "run.txt"}));
        EXPECT_EQ(Entries(testenv::JournalFolder() + "/"), QStringList{});
    }
    // Where modes are kept, a new file gets the usual one and a replaced file keeps its own.
    const QString path = testenv::TempFolder() + "/kept.txt";
    const mode_t mask = umask(022);
    ASSERT_TRUE(Replace(path, "new"));
    umask(mask);
    EXPECT_EQ(Mode(path), 0644u);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(Replace(path, "replaced"));
    EXPECT_EQ(Mode(path), 0640u);
}

TEST(ReplacingFile, WhereUnnamedFilesExistNothingNamedIsMadeBeforeTheCommit) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        const QString folder = FolderOn(fs, hooks);
        Write(folder + "/data.csv", "old");

        ReplacingFile unnamed(folder + "/data.csv");
        ASSERT_TRUE(unnamed.open());
        ASSERT_TRUE(unnamed.write("new", 3));
        const QStringList temporary = Leftovers(folder);
        if (fs.unnamed == 0) {
            EXPECT_TRUE(temporary.isEmpty());
            EXPECT_TRUE(unnamed.temporaryPath().empty());
        } else {
            ASSERT_EQ(temporary.size(), 1);
            EXPECT_TRUE(temporary[0].startsWith("data.csv."));
        }
        // A writer that opens the file by name gets one beside the target.
        ReplacingFile named(folder + "/run.db", true);
        ASSERT_TRUE(named.open());
        const QFileInfo path(QFile::decodeName(named.temporaryPath().c_str()));
        EXPECT_EQ(path.absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_TRUE(path.fileName().startsWith("run.db."));
        EXPECT_TRUE(IsLeftoverName(path.fileName().toStdString()));
        // Neither is a leftover while its save runs.
        RemoveLeftovers();
        EXPECT_EQ(Leftovers(folder).size(), temporary.size() + 1);

        ASSERT_TRUE(unnamed.commit());
        EXPECT_EQ(Contents(folder + "/data.csv"), "new");
        ASSERT_TRUE(named.write("db", 2));
        ASSERT_TRUE(named.commit());
        EXPECT_EQ(Entries(folder), (QStringList{"data.csv", "run.db"}));
    }
}

// A temporary name keeps as much of the target's name as fits beside its marks, and never part of
// a character: exFAT refuses a name that is not UTF-8.
TEST(ReplacingFile, ATemporaryNameKeepsWholeCharactersOfTheTargetsName) {
    const QString folder = testenv::TempFolder();
    for (const QString& character : {QString("温"), QString("😀"), QString("é")}) {
        for (int lead = 0; lead < 4; ++lead) {
            const int bytes = static_cast<int>(character.toUtf8().size());
            const QString name =
                QString(lead, 'a') + character.repeated((250 - lead) / bytes) + ".csv";
            SCOPED_TRACE(name.toStdString());
            ReplacingFile file(folder + "/" + name, true);
            ASSERT_TRUE(file.open());
            const QByteArray temporary =
                QByteArray::fromStdString(std::filesystem::path(file.temporaryPath()).filename());
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = utf8(temporary);
            EXPECT_FALSE(utf8.hasError());
            EXPECT_LE(temporary.size(), 255);
            EXPECT_TRUE(IsLeftoverName(temporary.toStdString()));
            // All but the last character the cut would have split.
            const qsizetype kept = temporary.size() - 18;
            EXPECT_TRUE(name.toUtf8().startsWith(temporary.left(kept)));
            EXPECT_GT(kept, 200 - bytes);
            EXPECT_LE(kept, 200);
        }
    }
}

// A save killed at each of its system calls, a plain file and a database made by name, on every
// kind of file system: the target is the old file or the whole new one, and whatever the kill left
// goes with the next save into the folder; what another folder's killed save left goes at the
// next start.
TEST(ReplacingFile, ASaveKilledAtAnyCallLeavesOnlyWhatTheNextSaveOrTheStartRemoves) {
    const QByteArray bytes(100000, 'n');
    for (const FileSystemKind& fs : FileSystemKinds()) {
        for (const bool database : {false, true}) {
            SCOPED_TRACE(testing::Message() << fs.what << (database ? ", database" : ", file"));
            OpenHooks hooks;
            const QString folder = FolderOn(fs, hooks, database ? " database" : " file");
            const QString target = folder + "/run.db";
            const auto save = [&] {
                return database ? saves::SaveDatabase(target) : Replace(target, bytes);
            };
            Write(target, "the old file");
            int leftBehind = 0;
            const int kills = killedsaves::KillAtEveryCall(save, [&](int call) {
                SCOPED_TRACE(call);
                const QByteArray now = Contents(target);
                EXPECT_TRUE(now == "the old file" || now == bytes || now.startsWith("SQLite"))
                    << now.left(20).toStdString();
                leftBehind += Leftovers(folder).size();
                ASSERT_TRUE(Replace(folder + "/other", "saved"));
                EXPECT_EQ(Entries(folder), (QStringList{"other", "run.db"}));
                RemoveLeftovers();
                EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
                Write(target, "the old file");
            });
            EXPECT_GT(kills, 10);
            if (fs.unnamed != 0 || database) {
                EXPECT_GT(leftBehind, 0);
            }
        }
    }
}

TEST(Leftovers, NoFileOfTheUsersIsRemovedWhateverItsNameModeOwnerOrLinks) {
    const QString folder = testenv::TempFolder();
    const QString killed = killedsaves::LeaveKilledSave(folder + "/run.db", "a killed save's");
    // The user's own, named like ours or not, with the mode earlier versions marked theirs with,
    // with a second name, a link, a folder, another user's.
    QStringList kept = {"run.db.a8Kx2Q",
                        "run.talvo-save",
                        "results.backup.talvo-save",
                        "run.db.a8Kx2Q.talvo-save",
                        "sticky.Ab12Cd.talvo-save",
                        "linked.Zz9yX8.talvo-save"};
    for (const QString& name : kept)
        Write(folder + "/" + name, "the user's");
    ASSERT_EQ(chmod(QFile::encodeName(folder + "/sticky.Ab12Cd.talvo-save").constData(), 01600), 0);
    ASSERT_EQ(link(QFile::encodeName(folder + "/linked.Zz9yX8.talvo-save").constData(),
                   QFile::encodeName(folder + "/second name").constData()),
              0);
    ASSERT_TRUE(QFile::link(killed, folder + "/pointer.Pp0Pp0.talvo-save"));
    QDir(folder).mkdir("b.zzzzzz.talvo-save");
    kept << "second name"
         << "pointer.Pp0Pp0.talvo-save"
         << "b.zzzzzz.talvo-save";
    if (geteuid() == 0) {
        Write(folder + "/theirs.Ab12Cd.talvo-save", "theirs");
        ASSERT_EQ(chown(QFile::encodeName(folder + "/theirs.Ab12Cd.talvo-save").constData(), 65534,
                        65534),
                  0);
        kept << "theirs.Ab12Cd.talvo-save";
    }
    // A save still writing.
    ReplacingFile running(folder + "/running", true);
    ASSERT_TRUE(running.open());
    kept << QFileInfo(running.temporaryPath().c_str()).fileName();

    RemoveLeftovers();
    kept.sort();
    EXPECT_EQ(Entries(folder), kept);
    ASSERT_TRUE(running.write("done", 4));
    ASSERT_TRUE(running.commit());
    EXPECT_EQ(Contents(folder + "/running"), "done");
    // Saved under a name like ours, a file is the user's too.
    ASSERT_TRUE(Replace(folder + "/picture.bmp.aBcDeF.talvo-save", "picture"));
    RemoveLeftovers();
    EXPECT_EQ(Contents(folder + "/picture.bmp.aBcDeF.talvo-save"), "picture");
}

TEST(Leftovers, TheNextSaveIntoTheFolderRemovesThemAndTheStartAnyWhere) {
    const QString here = testenv::TempFolder() + "/here";
    const QString there = testenv::TempFolder() + "/there";
    for (const QString& folder : {here, there})
        ASSERT_TRUE(QDir().mkpath(folder));
    killedsaves::LeaveKilledSave(here + "/run.db", QByteArray(100000, 'x'));
    killedsaves::LeaveKilledSave(there + "/run.db", "x");
    ASSERT_TRUE(Replace(here + "/other.txt", "saved"));
    EXPECT_EQ(Entries(here), QStringList{"other.txt"});
    EXPECT_EQ(Leftovers(there).size(), 1);
    RemoveLeftovers();
    EXPECT_EQ(Entries(there), QStringList{});
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// Leaves in the journal what a run killed in the middle of appending append after its bytes
// before leaves there: its record, saying that append was under way.
void RecordUnfinished(const QString& path, const QByteArray& before, const QByteArray& append) {
    UnfinishedAppend unfinished;
    unfinished.committed = before.size();
    unfinished.committedDigest = DigestOf(before.constData(), before.size());
    unfinished.add(append.constData(), append.size());
    JournalEntry record;
    ASSERT_TRUE(record.addRun(QFile::encodeName(path).toStdString()));
    ASSERT_TRUE(record.markAppend(unfinished));
    record.abandon();
}

// What stands at the name of a file whose run was killed in the middle of an append, at the next
// start or the next save into its folder. Only what the append itself left after the run's bytes
// is cut: its pieces as written, up to a sector's end, and zeros where a stick kept the length
// but not the data. The whole append, a save the user made or mended, another file, or the run's
// own bytes changed, stays byte for byte, and so does what cannot be told the append's: part of a
// sector. Either way the record goes.
TEST(Leftovers, ASweepCutsOnlyWhatARunsUnfinishedAppendLeft) {
    const QString folder = testenv::TempFolder();
    const QString path = folder + "/timed.csv";
    QByteArray before;
    for (int k = 0; k < 37; ++k)
        before += "2024-05-01 10:00:0" + QByteArray::number(k % 10) + ",1.5\r\n";
    QByteArray append;
    for (int k = 0; k < 400; ++k)
        append += "2024-05-01 10:01:00," + QByteArray::number(k) + ".25\r\n";
    const qsizetype run = before.size();
    ASSERT_NE(run % 512, 0);
    // The append up to the end of the n-th sector of the file it reaches into.
    const auto sectors = [&](qsizetype n) { return append.left((run / 512 + n) * 512 - run); };
    const QByteArray zeros(append.size(), '\0');
    const QByteArray torn = sectors(3);
    const QByteArray whole = torn.left(torn.lastIndexOf('\n') + 1);
    QByteArray otherByte = torn;
    otherByte[torn.size() - 700] = '9';
    QByteArray otherRun = before;
    otherRun[10] = '3';
    const struct {
        const char* what;
        QByteArray atTheName;
        bool cut;
    } cases[] = {
        {"its first sectors", before + torn, true},
        {"all but its last sector", before + sectors(append.size() / 512), true},
        {"nothing of it", before, true},
        {"zeros for all of it", before + zeros, true},
        {"its first sectors, then zeros", before + torn + zeros.mid(torn.size()), true},
        {"zeros, then its later sectors",
         before + zeros.left(torn.size()) + append.mid(torn.size(), 1024), true},
        {"the whole append", before + append, false},
        {"a complete save of the run", before + append + "2024-05-01 10:02:00,7.5\r\n", false},
        {"its torn line dropped and a note added", before + whole + "checked\r\n", false},
        {"its torn line dropped", before + whole, false},
        {"its first sectors, a byte of them other", before + otherByte, false},
        {"its first sectors after the run's bytes changed", otherRun + torn, false},
        {"part of a sector", before + torn.left(torn.size() - 100), false},
        {"zeros past its end", before + torn + QByteArray(append.size(), '\0'), false},
        {"shorter than the run's bytes", before.left(20), false},
    };
    bool byStart = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.atTheName);
        RecordUnfinished(path, before, append);
        byStart = !byStart;
        if (byStart) {
            RemoveLeftovers();
        } else {
            ASSERT_TRUE(Replace(folder + "/other", "saved"));
        }
        EXPECT_EQ(Contents(path), c.cut ? before : c.atTheName);
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// A stick pulled out after a kill: its leftover is removed once the stick is back.
TEST(Leftovers, WhatIsLeftWhereNoFolderIsNowWaitsForTheFolder) {
    const QString stick = testenv::TempFolder() + "/stick";
    ASSERT_TRUE(QDir().mkpath(stick));
    const QString left = killedsaves::LeaveKilledSave(stick + "/run.csv", "x");
    ASSERT_TRUE(QDir().rename(stick, stick + " pulled out"));
    RemoveLeftovers();
    EXPECT_EQ(Entries(testenv::JournalFolder()).size(), 1);
    ASSERT_TRUE(QDir().rename(stick + " pulled out", stick));
    RemoveLeftovers();
    EXPECT_EQ(Entries(stick), QStringList{});
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// Another save's sweep may come at any moment of a save, also right after its file was made, and
// from another process.
TEST(Leftovers, NoSweepTakesTheFileOfASaveStillBeingMade) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        const QString folder = FolderOn(fs, hooks);
        hooks.onMade([&](const std::string&) { RemoveLeftovers(); });
        for (const bool named : {false, true}) {
            ReplacingFile file(folder + "/swept", named);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.write("whole", 5));
            EXPECT_TRUE(file.commit()) << named;
            EXPECT_EQ(Contents(folder + "/swept"), "whole");
        }
        hooks.onMade(nullptr);

        // Four save loops into one folder, each sweeping it as it begins.
        constexpr int kLoops = 4;
        constexpr int kSaves = 100;
        std::atomic<int> failed{0};
        std::vector<std::thread> loops;
        for (int loop = 0; loop < kLoops; ++loop)
            loops.emplace_back([&, loop] {
                const QString path = folder + QStringLiteral("/loop%1").arg(loop);
                for (int k = 0; k < kSaves; ++k) {
                    const QByteArray bytes = QByteArray::number(k);
                    ReplacingFile file(path, k % 2 == 1);
                    if (!(file.open() && file.write(bytes.constData(), bytes.size()) &&
                          file.commit()))
                        ++failed;
                }
            });
        for (std::thread& loop : loops)
            loop.join();
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(Entries(folder), (QStringList{"loop0", "loop1", "loop2", "loop3", "swept"}));
    }

    // A save of another process, held still halfway.
    const QString folder = testenv::TempFolder() + "/other process";
    ASSERT_TRUE(QDir().mkpath(folder));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacingFile file(folder + "/held", true);
        const bool opened = file.open();
        const char done = 1;
        if (write(ready[1], &done, 1) != 1) _exit(1);
        raise(SIGSTOP);
        _exit(opened && file.write("held", 4) && file.commit() ? 0 : 2);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    RemoveLeftovers();
    ASSERT_TRUE(Replace(folder + "/mine", "mine"));
    EXPECT_EQ(Leftovers(folder).size(), 1);
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Entries(folder), (QStringList{"held", "mine"}));
    ::close(ready[0]);
    ::close(ready[1]);
}

// A save in another PID namespace (a sandboxed copy of the program, or a container sharing the
// home folder) has a process number that says nothing here, often one a process here has too:
// only the lock it holds on its entry tells that it still runs.
TEST(Leftovers, ASaveInAnotherPidNamespaceKeepsItsFile) {
    const QString folder = testenv::TempFolder() + "/sandboxed";
    ASSERT_TRUE(QDir().mkpath(folder));
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        if (unshare(CLONE_NEWPID) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(77);
        const pid_t inner = fork();
        if (inner == 0) {
            ReplacingFile file(folder + "/held", true);
            char opened = file.open() && getpid() == 1 ? 1 : 0;
            if (write(ready[1], &opened, 1) != 1 || read(go[0], &opened, 1) != 1) _exit(1);
            _exit(opened && file.write("held", 4) && file.commit() ? 0 : 2);
        }
        int status = 0;
        if (inner < 0 || waitpid(inner, &status, 0) != inner) _exit(3);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char opened = 0;
    const bool started = read(ready[0], &opened, 1) == 1;
    if (started) {
        EXPECT_EQ(opened, 1);
        RemoveLeftovers();
        ASSERT_TRUE(Replace(folder + "/mine", "mine"));
        EXPECT_EQ(Leftovers(folder).size(), 1);
        ASSERT_EQ(write(go[1], &opened, 1), 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(go[1]);
    if (!started && WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no PID namespace can be made here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Entries(folder), (QStringList{"held", "mine"}));
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// Where a lock in the journal cannot be tried, no sweep can tell whether a save runs: it leaves
// the entry and its file, which go once a sweep can tell.
TEST(Leftovers, AnEntryWhoseLockCannotBeTriedIsLeftAsItIs) {
    const QString folder = testenv::TempFolder();
    const QString left = killedsaves::LeaveKilledSave(folder + "/run.db", "a killed save's");
    {
        OpenHooks hooks;
        hooks.refuseJournalLocks(ENOLCK);
        ASSERT_TRUE(Replace(folder + "/other", "saved"));
        RemoveLeftovers();
        EXPECT_TRUE(QFileInfo::exists(left));
        EXPECT_EQ(Entries(testenv::JournalFolder()).size(), 1);
    }
    RemoveLeftovers();
    EXPECT_EQ(Entries(folder), QStringList{"other"});
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// The entry that names a temporary file is on the disk, its folder synced after it took its name,
// before that name is made: a power cut cannot leave a temporary file that no entry names.
TEST(Leftovers, TheEntryIsOnTheDiskBeforeTheTemporaryNameIsMade) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        if (fs.unnamed == 0) continue;
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        const QString folder = FolderOn(fs, hooks);
        const SyncLog log;
        int named = 0;
        hooks.onMade([&](const std::string& path) {
            if (!IsLeftoverName(std::filesystem::path(path).filename().string())) return;
            const QStringList entries = Entries(testenv::JournalFolder());
            ASSERT_EQ(entries.size(), 1);
            EXPECT_TRUE(log.DurablyReplaced(testenv::JournalFolder() + "/" + entries[0]));
            ++named;
        });
        for (const bool database : {false, true}) {
            ReplacingFile file(folder + "/run.csv", database);
            ASSERT_TRUE(file.open() && file.write("new", 3) && file.commit());
        }
        hooks.onMade(nullptr);
        EXPECT_EQ(named, 2);
    }
}

// A link loop names no file: the save is refused as opening it is, and both links stay.
TEST(ReplaceFile, ALinkLoopIsRefusedAndLeftAsItIs) {
    const QString folder = testenv::TempFolder();
    ASSERT_TRUE(QFile::link("b", folder + "/a"));
    ASSERT_TRUE(QFile::link("a", folder + "/b"));
    ASSERT_TRUE(QFile::link("self", folder + "/self"));
    for (const char* name : {"a", "b", "self"})
        EXPECT_FALSE(Replace(folder + "/" + name, "x")) << name;
    EXPECT_EQ(QFileInfo(folder + "/a").symLinkTarget(),
              QFileInfo(folder + "/b").absoluteFilePath());
    EXPECT_EQ(QFileInfo(folder + "/b").symLinkTarget(),
              QFileInfo(folder + "/a").absoluteFilePath());
    EXPECT_EQ(Entries(folder), (QStringList{"a", "b", "self"}));
}

// Linking an unnamed file by its descriptor (AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH; a user
// without it saves all the same, on every kind of file system, also into a folder they may write
// but not read (a drop box), which cannot be opened to be synced.
TEST(ReplacingFile, AnOrdinaryUserSavesWithoutPrivilegesAlsoIntoADropBox) {
    const QString shared = testenv::TempFolder() + "/shared";
    const QString dropBox = testenv::TempFolder() + "/drop box";
    const QString journal = testenv::TempFolder() + "/journal";
    for (const QString& folder : {shared, dropBox, journal})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The user must reach the folders through the test's own.
    for (const QString& above :
         {QFileInfo(testenv::TempFolder()).absolutePath(), testenv::TempFolder()})
        ASSERT_EQ(chmod(QFile::encodeName(above).constData(), 0711), 0);
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(journal).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(dropBox).constData(), 0333), 0);
    for (const FileSystemKind& fs : FileSystemKinds()) {
        SCOPED_TRACE(fs.what);
        OpenHooks hooks;
        hooks.model(fs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                 setresuid(65534, 65534, 65534) != 0))
                _exit(1);
            platform::files::SetJournalFolder(journal);
            int failed = 0;
            for (const QString& folder : {shared, dropBox})
                failed += !Replace(folder + "/new", "made") || !Replace(folder + "/new", "again");
            _exit(failed == 0 ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Contents(shared + "/new"), "again");
        EXPECT_EQ(Contents(dropBox + "/new"), "again");
        EXPECT_EQ(Entries(shared), QStringList{"new"});
        EXPECT_EQ(Entries(dropBox), QStringList{"new"});
        QFile::remove(shared + "/new");
        QFile::remove(dropBox + "/new");
    }
}

// Appends line as timed saving does; whether it is on the disk.
bool Append(AppendTarget& target, const QByteArray& line) {
    AppendingFile file(target);
    return file.open() && file.write(line.constData(), line.size()) && file.commit();
}

ino_t Inode(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Writes bytes over the file at path from its start, in place: neither cut nor made anew, as
// dd conv=notrunc, a file opened "r+b", or an editor that writes its text back in place do.
void WriteInPlace(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.constData(), bytes.size(), 0), bytes.size());
    ::close(fd);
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
