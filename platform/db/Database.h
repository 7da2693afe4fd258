#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// The database files of the programs: SQLite through its C library. Statements are program-made
// texts; every value goes in bound to a prepared statement, never pasted into the text. Each call
// returns a status, SQLite's result code (Ok when it went well), and the last message stays
// readable until the next call.
namespace platform::db {

constexpr int Ok = 0;
// A statement the database refused.
constexpr int Error = 1;

class Statement;

// Whether a database keeps SQLite's rollback journal beside it ("<file>-journal"). A file that is
// thrown away whole unless it is complete has no use for one, and a journal it kept would be left
// behind by a kill.
enum class Journal { Kept, None };

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file at path, creating it when missing. A file is a path, never a connection
    // text, so nothing in the name can change what is opened. Without a journal none is made at
    // any time, also while the first statements run.
    int open(const std::string& path, Journal journal = Journal::Kept);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements that take no values, one or several separated by semicolons.
    int exec(const std::string& sql);
    int begin() { return exec("BEGIN"); }
    int commit() { return exec("COMMIT"); }

    int prepare(std::string_view sql, Statement& statement);

    // What went wrong last, in SQLite's words.
    std::string lastError() const;

private:
    sqlite3* db_ = nullptr;
    std::string openFailure_;
};

// A prepared statement: bind the values of a row (places count from 1), step, then reset for the
// next row.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text is not copied: it must stay as it is until the row has been stepped.
    int bind(int place, std::string_view text);
    int bind(int place, std::int64_t value);
    int bind(int place, double value);
    // Runs the statement once: Ok when it finished, Row when it gave a row.
    int step();
    int reset();
    void finalize();

    // Columns of the row step gave, counting from 0.
    std::int64_t integerAt(int column) const;
    double realAt(int column) const;
    std::string textAt(int column) const;

    static constexpr int Row = 100;

private:
    friend class Database;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace platform::db
