/*
 * Wraps SQLite's C interface in two owners. Database holds one connection, and Statement holds one
 * prepared statement that Database::prepare fills. A Statement is used by binding, stepping and
 * resetting it. sqlite3_close_v2 keeps a connection alive until its remaining statements are
 * finalized.
 */
#include "platform/db/Database.h"

#include <sqlite3.h>

namespace platform::db {

// The header repeats these codes so its users need no sqlite3.h, and a mismatch stops the build.
static_assert(Ok == SQLITE_OK && Error == SQLITE_ERROR && Statement::Row == SQLITE_ROW);

Database::~Database() {
    close();
}

int Database::open(const std::string& path, Journal journal) {
    // Reopening first lets go of any earlier connection, and clearing the old failure keeps
    // lastError from reporting it.
    close();
    openFailure_.clear();
    int status =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The journal mode holds for the connection; setting it writes nothing.
    if (status == SQLITE_OK && journal == Journal::None) status = exec("PRAGMA journal_mode=OFF");
    if (status != SQLITE_OK) {
        // A failed open still hands back a handle, which holds the message until it is closed.
        openFailure_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(status);
        close();
    }
    return status;
}

void Database::close() {
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int Database::exec(const std::string& sql) {
    if (!db_) return SQLITE_MISUSE;
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

int Database::prepare(std::string_view sql, Statement& statement) {
    // A reused Statement drops its old statement first, so without a connection it stays empty and
    // step returns SQLITE_MISUSE.
    statement.finalize();
    if (!db_) return SQLITE_MISUSE;
    return sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement.stmt_,
                              nullptr);
}

std::string Database::lastError() const {
    // After a failed open db_ is null, so the message saved by open is the answer.
    return db_ ? sqlite3_errmsg(db_) : openFailure_;
}

Statement::~Statement() {
    finalize();
}

void Statement::finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

int Statement::bind(int place, std::string_view text) {
    return sqlite3_bind_text(stmt_, place, text.data(), static_cast<int>(text.size()),
                             SQLITE_STATIC);
}

int Statement::bind(int place, std::int64_t value) {
    return sqlite3_bind_int64(stmt_, place, value);
}

int Statement::bind(int place, double value) {
    return sqlite3_bind_double(stmt_, place, value);
}

int Statement::step() {
    if (!stmt_) return SQLITE_MISUSE;
    const int status = sqlite3_step(stmt_);
    // With DONE mapped to Ok, an INSERT gives Ok, and a SELECT gives Row for each row and then Ok.
    return status == SQLITE_DONE ? SQLITE_OK : status;
}

int Statement::reset() {
    return stmt_ ? sqlite3_reset(stmt_) : SQLITE_MISUSE;
}

std::int64_t Statement::integerAt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::realAt(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::textAt(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The length is asked after the text, as SQLite requires, so embedded zero bytes survive, and
    // a NULL column gives an empty string.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

}  // namespace platform::db
