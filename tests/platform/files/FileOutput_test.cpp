// Replacing and appending to files: whole or not at all, onto a full disk, through links, with
// the old mode, synced, and with the leftovers of saves that never finished cleared away.

#include "platform/files/FileOutput.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FullDisk.h"
#include "tests/support/SyncLog.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <string>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Mode;
using filechecks::Write;
using platform::files::AppendingFile;
using platform::files::IsLeftoverName;
using platform::files::RemoveLeftovers;
using platform::files::ReplaceFile;
using platform::files::ReplacingFile;

bool Replace(const QString& path, const QByteArray& bytes) {
    return ReplaceFile(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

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

TEST(ReplacingFile, TheTemporaryFileLiesBesideItsTargetUnderOurOwnMark) {
    const QString folder = testenv::TempFolder();
    ReplacingFile file(folder + "/run.db");
    ASSERT_TRUE(file.open());
    const QFileInfo temporary(QFile::decodeName(file.temporaryPath().c_str()));
    EXPECT_EQ(temporary.absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(temporary.fileName().startsWith("run.db."));
    EXPECT_TRUE(IsLeftoverName(temporary.fileName().toStdString()));
    ASSERT_TRUE(file.write("x", 1));
    // A file never committed goes with its writer.
}

TEST(Leftovers, OnlyOurOwnTemporaryFilesThatNoSaveIsWritingAreRemoved) {
    const QString folder = testenv::TempFolder();
    const QStringList ours = {"run.db.a8Kx2Q.talvo-save", ".x.000000.talvo-save"};
    const QStringList others = {"run.db.a8Kx2Q", "run.talvo-save", "a.a8K-2Q.talvo-save",
                                "run.db.a8Kx2Q.talvo-save.txt", "a.a8Kx2.talvo-save"};
    for (const QString& name : ours + others)
        Write(folder + "/" + name, "bytes");
    QDir(folder).mkdir("b.zzzzzz.talvo-save");
    for (const QString& name : ours)
        EXPECT_TRUE(IsLeftoverName(name.toStdString())) << name.toStdString();
    for (const QString& name : others)
        EXPECT_FALSE(IsLeftoverName(name.toStdString())) << name.toStdString();

    ReplacingFile running(folder + "/running");
    ASSERT_TRUE(running.open());
    const QString runningName = QFileInfo(running.temporaryPath().c_str()).fileName();
    RemoveLeftovers(folder);
    QStringList expected = others + QStringList{"b.zzzzzz.talvo-save", runningName};
    expected.sort();
    EXPECT_EQ(Entries(folder), expected);
    ASSERT_TRUE(running.write("done", 4));
    ASSERT_TRUE(running.commit());
    EXPECT_EQ(Contents(folder + "/running"), "done");
}

TEST(Leftovers, TheNextSaveIntoTheFolderRemovesThem) {
    const QString folder = testenv::TempFolder();
    Write(folder + "/run.db.Q1w2E3.talvo-save", QByteArray(100000, 'x'));
    ASSERT_TRUE(Replace(folder + "/other.txt", "saved"));
    EXPECT_EQ(Entries(folder), QStringList{"other.txt"});
}

// The torn ends an append killed partway can leave, and what is kept of each.
TEST(AppendingFile, CutsATornLastLineBeforeItAppends) {
    const QString path = testenv::TempFolder() + "/timed.csv";
    const QByteArray longLine = QByteArray(5000, 'a') + "\r\n";
    const struct {
        QByteArray before;
        QByteArray kept;
    } cases[] = {
        {"", ""},
        {"1,2\r\n", "1,2\r\n"},
        {"1,2\r\n3,", "1,2\r\n"},
        {"1,2\r\n3,4\r", "1,2\r\n"},
        {"torn", ""},
        {longLine + QByteArray(6000, 'b'), longLine},
    };
    for (const auto& c : cases) {
        Write(path, c.before);
        AppendingFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("5,6\r\n", 5));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(Contents(path), c.kept + "5,6\r\n") << c.before.left(20).toStdString();
    }
}

TEST(AppendingFile, CreatesAMissingFileAndSyncsWhatItAppended) {
    const QString path = testenv::TempFolder() + "/timed.txt";
    const SyncLog log;
    {
        AppendingFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("a\r\n", 3));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(Contents(path), "a\r\n");
    EXPECT_TRUE(log.Synced(path));
    EXPECT_TRUE(log.Synced(testenv::TempFolder()));
}

TEST(AppendingFile, AFailedOrUncommittedAppendIsTakenBack) {
    FullDisk disk;
    const QString path = disk.folder() + "/timed.csv";
    Write(path, "1,2\r\n3,");
    disk.fill(8);
    {
        AppendingFile file(path);
        ASSERT_TRUE(file.open());
        EXPECT_FALSE(file.write(QByteArray(100000, 'x').constData(), 100000));
        EXPECT_FALSE(file.commit());
    }
    disk.free();
    EXPECT_EQ(Contents(path), "1,2\r\n");
    {
        AppendingFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("5,6\r\n", 5));
    }
    EXPECT_EQ(Contents(path), "1,2\r\n");
}

TEST(AppendingFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
    const QString folder = testenv::TempFolder();
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QString("/dev/zero"), folder}) {
        AppendingFile file(path);
        EXPECT_FALSE(file.open()) << path.toStdString();
    }
}

}  // namespace
