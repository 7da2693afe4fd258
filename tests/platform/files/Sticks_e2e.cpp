// Saving onto real FAT and exFAT file systems mounted through FUSE, as onto a USB stick: no unnamed
// files, no modes, no links, names of either case taken for one. Every kind of save works, and a
// save killed at any of its system calls leaves nothing that the next save or start keeps.

#include "platform/files/FileOutput.h"
#include "tests/platform/files/Saves.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FuseMount.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::files::AppendingFile;
using platform::files::RemoveLeftovers;
using saves::Replace;
using saves::SaveDatabase;

class Sticks : public testing::TestWithParam<FuseMount::Kind> {};

TEST_P(Sticks, EveryKindOfSaveMakesReplacesAndAppends) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray(300000, 'x')}) {
        ASSERT_TRUE(Replace(folder + "/table.csv", bytes));
        EXPECT_EQ(Contents(folder + "/table.csv"), bytes);
    }
    ASSERT_TRUE(SaveDatabase(folder + "/run.db"));
    ASSERT_TRUE(SaveDatabase(folder + "/run.db"));
    EXPECT_TRUE(Contents(folder + "/run.db").startsWith("SQLite format 3"));
    for (const QByteArray& line : {QByteArray("1,2\r\n"), QByteArray("3,4\r\n")}) {
        AppendingFile file(folder + "/timed.csv");
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(line.constData(), line.size()));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(Contents(folder + "/timed.csv"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(Entries(folder), (QStringList{"run.db", "table.csv", "timed.csv"}));
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

TEST_P(Sticks, ASaveKilledAtAnyCallLeavesNothingTheNextSaveOrStartKeeps) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    const QByteArray bytes(100000, 'n');
    for (const bool database : {false, true}) {
        SCOPED_TRACE(database ? "database" : "file");
        const QString target = folder + (database ? "/run.db" : "/run.csv");
        ASSERT_TRUE(Replace(target, "the old file"));
        const auto save = [&] { return database ? SaveDatabase(target) : Replace(target, bytes); };
        int leftBehind = 0;
        const auto check = [&](int call) {
            SCOPED_TRACE(call);
            const QByteArray now = Contents(target);
            EXPECT_TRUE(now == "the old file" || now == bytes || now.startsWith("SQLite"));
            leftBehind += Entries(folder).size() - 1;
            ASSERT_TRUE(Replace(folder + "/other", "saved"));
            EXPECT_EQ(Entries(folder).size(), 2) << Entries(folder).join(' ').toStdString();
            RemoveLeftovers();
            EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
            ASSERT_TRUE(QFile::remove(folder + "/other"));
            // Not written over in place: fusefat 0.1a then loops for ever at the next rename over
            // the file whose clusters it cut away.
            ASSERT_TRUE(Replace(target, "the old file"));
        };
        // At every call in turn, until at least 50 kills.
        int kills = 0;
        for (int round = 0; round < 5 && kills < 50; ++round)
            kills += killedsaves::KillAtEveryCall(save, check);
        EXPECT_GE(kills, 50);
        EXPECT_GT(leftBehind, 0);
        ASSERT_TRUE(QFile::remove(target));
    }
}

TEST_P(Sticks, AFullStickFailsTheSaveAndKeepsTheOldFile) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    Write(folder + "/table.csv", "the old file");
    // Fill the stick up to its last few blocks.
    {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    EXPECT_FALSE(Replace(folder + "/table.csv", QByteArray(4 << 20, 'n')));
    EXPECT_EQ(Contents(folder + "/table.csv"), "the old file");
    EXPECT_EQ(Entries(folder), (QStringList{"filler", "table.csv"}));
    ASSERT_TRUE(QFile::remove(folder + "/filler"));
    EXPECT_TRUE(Replace(folder + "/table.csv", QByteArray(4 << 20, 'n')));
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(OnEach, Sticks, testing::ValuesIn(kStickKinds), [](const auto& info) {
    return info.param == FuseMount::Kind::Vfat ? "vfat" : "exFAT";
});

}  // namespace
