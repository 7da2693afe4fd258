// The recent projects list: order, limit, storage and removal.

#include "logger/ui/RecentProjects.h"
#include "logger/core/DataDefine.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class RecentProjectsTest : public testing::Test {
protected:
    // Each test starts from reset globals with LanguageIndex 1, and with the stored list marked
    // unread. The first change in a test therefore reads the store before it writes.
    void SetUp() override {
        ResetGlobalState();
        LanguageIndex = 1;
        ForgetRecentProjectsRead();
    }

    // Reads only the first RecentProjectCount entries of the in-memory list, as full paths.
    static QStringList Paths() {
        QStringList paths;
        for (int i = 0; i < RecentProjectCount; ++i)
            paths << RecentProjectPath(i);
        return paths;
    }

    // The list as the next run reads it.
    static QStringList Stored() {
        // Clearing the list and the count first means the result shows only what
        // LoadRecentProjects reads back, with no leftovers from memory.
        RecentProjectList.fill({});
        RecentProjectCount = 0;
        LoadRecentProjects();
        return Paths();
    }
};

// Adding a listed path moves it to the head instead of adding a duplicate. Re-adding the head
// leaves the order as it was.
TEST_F(RecentProjectsTest, AProjectGoesToTheHeadOnceWhateverItsPlace) {
    for (const char* p : {"/w/a.mpj", "/w/b.mpj", "/w/c.mpj", "/w/d.mpj"})
        RecentProjectArrayAddProc(QString::fromLatin1(p));
    EXPECT_EQ(Paths(), (QStringList{"/w/d.mpj", "/w/c.mpj", "/w/b.mpj", "/w/a.mpj"}));

    RecentProjectArrayAddProc("/w/d.mpj");
    EXPECT_EQ(Paths(), (QStringList{"/w/d.mpj", "/w/c.mpj", "/w/b.mpj", "/w/a.mpj"}));
    RecentProjectArrayAddProc("/w/b.mpj");
    EXPECT_EQ(Paths(), (QStringList{"/w/b.mpj", "/w/d.mpj", "/w/c.mpj", "/w/a.mpj"}));
    // Letter case counts: another path, another entry.
    RecentProjectArrayAddProc("/W/b.mpj");
    // "/W/b.mpj" and "/w/b.mpj" differ only in case and are kept as two entries, so the count
    // grows from 4 to 5.
    EXPECT_EQ(RecentProjectCount, 5);
    EXPECT_EQ(Stored(), (QStringList{"/W/b.mpj", "/w/b.mpj", "/w/d.mpj", "/w/c.mpj", "/w/a.mpj"}));
}

TEST_F(RecentProjectsTest, TheEleventhProjectPushesTheOldestOutOfTheStore) {
    QStringList expected;
    // Adds p0 to p10 and builds the expected list newest first by prepending. The store holds ten
    // entries, so removeLast drops p0, the oldest.
    for (int i = 0; i <= 10; ++i) {
        const QString path = QStringLiteral("/w/p%1.mpj").arg(i);
        RecentProjectArrayAddProc(path);
        expected.prepend(path);
    }
    expected.removeLast();
    EXPECT_EQ(RecentProjectCount, 10);
    EXPECT_EQ(Stored(), expected);
}

TEST_F(RecentProjectsTest, TheFirstChangeOfARunKeepsTheStoredEntries) {
    // Stores old.mpj, then empties memory and forgets the read, as a fresh run would. The next add
    // must read the store first, so old.mpj follows the new entry.
    RecentProjectArrayAddProc("/w/old.mpj");
    RecentProjectList.fill({});
    RecentProjectCount = 0;
    ForgetRecentProjectsRead();

    RecentProjectArrayAddProc("/new.mpj");
    EXPECT_EQ(Stored(), (QStringList{"/new.mpj", "/w/old.mpj"}));
    // A project in the root folder is kept with an empty folder and found again whole.
    EXPECT_EQ(RecentProjectList[0].Path, "");
    EXPECT_EQ(RecentProjectList[0].Name, "new.mpj");
}

TEST_F(RecentProjectsTest, RemovalTakesExactlyOneEntryAndRefusesAnyOtherIndex) {
    for (const char* p : {"/w/a.mpj", "/w/b.mpj", "/w/c.mpj"})
        RecentProjectArrayAddProc(QString::fromLatin1(p));
    // From c, b, a, index 1 removes b alone.
    RecentProjectArrayDeleteProc(1);
    EXPECT_EQ(Stored(), (QStringList{"/w/c.mpj", "/w/a.mpj"}));

    // After the removal the count is 2, so -1 and 2 both lie outside 0..1. Each is refused with a
    // "Project Error" box.
    for (std::int16_t index : {-1, 2}) {
        testenv::Ui().expectBox("Project Error");
        RecentProjectArrayDeleteProc(index);
    }
    testenv::Ui().expectBox("Error");
    // A path with no folder is refused with a box and leaves the store as it was. That box carries
    // the platform's default title.
    RecentProjectArrayAddProc("nofolder.mpj");
    EXPECT_EQ(Stored(), (QStringList{"/w/c.mpj", "/w/a.mpj"}));
    EXPECT_EQ(testenv::Ui().boxes().back().title, platform::ui::DefaultTitle());
}

}  // namespace
