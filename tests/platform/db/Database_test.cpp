/*
 * Tests the Database wrapper against real files in the test temp folder. Each test opens a
 * Database and drives exec, prepare and Statement's bind, step and reset, then reopens the same
 * file with a fresh Database to check what was stored. Failures come back as statuses other than
 * Ok, with text in lastError.
 */
#include "platform/db/Database.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <string>

using platform::db::Database;
using platform::db::Ok;
using platform::db::Statement;

namespace {

// A name with slashes, as in the failure test, points into subfolders that these tests never
// create.
std::string PathIn(const char* name) {
    return (testenv::TempFolder() + "/" + name).toStdString();
}

TEST(Database, BoundValuesArriveAsTheyAreWhateverTheyContain) {
    Database db;
    ASSERT_EQ(db.open(PathIn("a.db")), Ok);
    ASSERT_EQ(db.exec("CREATE TABLE t (n INTEGER, s TEXT, r REAL)"), Ok);
    Statement insert;
    ASSERT_EQ(db.prepare("INSERT INTO t VALUES (?1, ?2, ?3)", insert), Ok);
    // The second text is SQL syntax and the fourth is empty; binding must store both verbatim, so
    // the read-back compares them byte for byte.
    const std::string texts[] = {"plain", "it's'); DROP TABLE t; --", "项目号", ""};
    ASSERT_EQ(db.begin(), Ok);
    for (std::int64_t i = 0; i < 4; ++i) {
        ASSERT_EQ(insert.bind(1, i), Ok);
        ASSERT_EQ(insert.bind(2, texts[i]), Ok);
        ASSERT_EQ(insert.bind(3, 0.5 * static_cast<double>(i)), Ok);
        ASSERT_EQ(insert.step(), Ok);
        // reset lets the same prepared insert run again with the next row's bindings.
        ASSERT_EQ(insert.reset(), Ok);
    }
    ASSERT_EQ(db.commit(), Ok);
    insert.finalize();
    db.close();

    Database back;
    ASSERT_EQ(back.open(PathIn("a.db")), Ok);
    Statement select;
    ASSERT_EQ(back.prepare("SELECT n, s, r FROM t ORDER BY n", select), Ok);
    for (std::int64_t i = 0; i < 4; ++i) {
        ASSERT_EQ(select.step(), Statement::Row);
        EXPECT_EQ(select.integerAt(0), i);
        EXPECT_EQ(select.textAt(1), texts[i]);
        // The values 0, 0.5, 1 and 1.5 are exact in binary, so exact equality holds.
        EXPECT_EQ(select.realAt(2), 0.5 * static_cast<double>(i));
    }
    // After the fourth row, step returns Ok instead of Row, which marks the end of the results.
    EXPECT_EQ(select.step(), Ok);
}

TEST(Database, FailuresAreStatusesWithTheirMessage) {
    Database db;
    EXPECT_NE(db.open(PathIn("missing/folder/a.db")), Ok);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.lastError().empty());
    // exec on a Database whose open failed must fail too.
    EXPECT_NE(db.exec("CREATE TABLE t (n)"), Ok);

    ASSERT_EQ(db.open(PathIn("b.db")), Ok);
    EXPECT_NE(db.exec("INSERT INTO nowhere VALUES (1)"), Ok);
    EXPECT_NE(db.lastError().find("nowhere"), std::string::npos);
    Statement s;
    EXPECT_NE(db.prepare("SELECT FROM", s), Ok);
}

// A journal lives beside the file while a transaction is open; one without a journal never has
// one, also while its first tables are made.
TEST(Database, OneWithoutAJournalNeverHasOneBesideIt) {
    const struct {
        platform::db::Journal journal;
        bool journalled;
    } cases[] = {{platform::db::Journal::Kept, true}, {platform::db::Journal::None, false}};
    for (const auto& c : cases) {
        const std::string path = PathIn(c.journalled ? "kept.db" : "none.db");
        Database db;
        ASSERT_EQ(db.open(path, c.journal), Ok);
        ASSERT_EQ(db.begin(), Ok);
        ASSERT_EQ(db.exec("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1)"), Ok);
        // Checked before commit, while the transaction is still open.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path + "-journal")), c.journalled);
        ASSERT_EQ(db.commit(), Ok);
        db.close();

        Database back;
        // Reopens in the default mode, showing the row was stored in either case.
        ASSERT_EQ(back.open(path), Ok);
        Statement select;
        ASSERT_EQ(back.prepare("SELECT n FROM t", select), Ok);
        ASSERT_EQ(select.step(), Statement::Row);
        EXPECT_EQ(select.integerAt(0), 1);
    }
}

}  // namespace
