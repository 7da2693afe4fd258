// Replacing files: whole or not at all, onto a full disk, through links, with the old mode,
// synced, on file systems with and without unnamed files, and with the leftovers of saves that
// were killed cleared away, never a file of the user's or of a save still running.

#include "platform/files/FileOutput.h"
#include "platform/files/LeftoverNames.h"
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Mode;
using filechecks::Write;
using platform::files::IsLeftoverName;
using platform::files::RemoveLeftovers;
using platform::files::ReplacingFile;
using saves::FolderOn;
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
}  // namespace
