#include "logger/recording/AccessDataBase.h"

#include "logger/recording/MeasurementFile.h"

#include <array>

std::unique_ptr<MeasurementConnection> AccessConnection;

namespace {

using platform::db::Ok;

// Rows per transaction: few commits, and memory that stays small.
constexpr std::int64_t BatchRows = 65536;

constexpr std::array<std::string_view, 4> ScanTables = {"AutoMeasure", "ManualMeasure",
                                                        "ExternalMeasure", "TimerMeasure"};
constexpr std::string_view DataLogTempTable = "DataLogTemp";

// The insert of a table, prepared on its first row. Only the tables of the files are known, so
// no other name ever reaches a statement's text.
MeasurementConnection::TableInsert* InsertOf(MeasurementConnection& conn, std::string_view table) {
    auto found = conn.inserts.find(table);
    if (found != conn.inserts.end()) return &found->second;
    std::string sql;
    if (table == DataLogTempTable) {
        sql =
            "INSERT INTO \"DataLogTemp\" (\"Index\",Item,Channel,Function,Range,Rate,MeasTime,"
            "MeasData) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";
    } else {
        bool known = false;
        for (std::string_view name : ScanTables)
            known = known || name == table;
        if (!known) return nullptr;
        sql = "INSERT INTO \"" + std::string(table) +
              "\" (\"Index\",Item,Channel,Function,Range,Resolution,MeasTime,MeasData,PassFail) "
              "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)";
    }
    MeasurementConnection::TableInsert& insert = conn.inserts[std::string(table)];
    if (conn.db.prepare(sql, insert.statement) != Ok) {
        conn.inserts.erase(std::string(table));
        return nullptr;
    }
    return &insert;
}

// Binds the values in order from place 2 (Index is 1), steps and resets.
int InsertRow(MeasurementConnection& conn, std::string_view table, double time,
              std::initializer_list<std::string_view> before, std::string_view data,
              std::initializer_list<std::string_view> after) {
    MeasurementConnection::TableInsert* table_ = InsertOf(conn, table);
    if (!table_) return platform::db::Error;
    platform::db::Statement* insert = &table_->statement;
    if (conn.rowsInBatch == 0) {
        const int status = conn.db.begin();
        if (status != Ok) return status;
    }
    std::int64_t& index = table_->lastIndex;
    if (time != conn.lastTime) {
        conn.lastTime = time;
        conn.lastTimeText.clear();
        AppendSavedTime(time, false, conn.lastTimeText);
    }

    int place = 1;
    int status = insert->bind(place++, index + 1);
    for (std::string_view text : before)
        if (status == Ok) status = insert->bind(place++, text);
    if (status == Ok) status = insert->bind(place++, std::string_view(conn.lastTimeText));
    if (status == Ok) status = insert->bind(place++, data);
    for (std::string_view text : after)
        if (status == Ok) status = insert->bind(place++, text);
    if (status == Ok) status = insert->step();
    insert->reset();
    if (status != Ok) return status;
    ++index;
    if (++conn.rowsInBatch >= BatchRows) {
        conn.rowsInBatch = 0;
        return conn.db.commit();
    }
    return Ok;
}

}  // namespace

int OpenAccessConnection(const std::string& path, std::unique_ptr<MeasurementConnection>& conn) {
    conn = std::make_unique<MeasurementConnection>();
    // The file is a temporary one until it is complete: a failed export throws it away whole, so
    // it needs no journal, and the save syncs it before it takes the old file's place. Rows go in
    // at the end of their table, so a small cache of pages is all the writing needs.
    const int status = conn->db.open(path, platform::db::Journal::None);
    if (status != Ok) return status;
    return conn->db.exec("PRAGMA synchronous=OFF; PRAGMA cache_size=-8192");
}

int CloseAccessConnection(std::unique_ptr<MeasurementConnection>& conn) {
    if (!conn) return Ok;
    int status = Ok;
    if (conn->rowsInBatch > 0) status = conn->db.commit();
    conn->inserts.clear();
    conn.reset();
    return status;
}

int InsertMeasureRow(MeasurementConnection& conn, std::string_view table, std::string_view item,
                     std::string_view channel, std::string_view function, std::string_view range,
                     std::string_view resolution, double time, std::string_view data,
                     std::string_view passFail) {
    return InsertRow(conn, table, time, {item, channel, function, range, resolution}, data,
                     {passFail});
}

int InsertDataLogTempRow(MeasurementConnection& conn, std::string_view item,
                         std::string_view channel, std::string_view function,
                         std::string_view range, std::string_view rate, double time,
                         std::string_view data) {
    return InsertRow(conn, DataLogTempTable, time, {item, channel, function, range, rate}, data,
                     {});
}

int MergeDataLogTemp(MeasurementConnection& conn) {
    if (conn.rowsInBatch == 0) {
        const int status = conn.db.begin();
        if (status != Ok) return status;
    }
    conn.inserts.erase(std::string(DataLogTempTable));
    const int status = conn.db.exec(
        // Rows went in in Index order, so the staging table holds DataLog's rows in their order
        // and with the same columns: it takes DataLog's place whole, where a copy would write
        // every row a second time.
        "DROP TABLE \"DataLog\"; ALTER TABLE \"DataLogTemp\" RENAME TO \"DataLog\"; COMMIT");
    conn.rowsInBatch = 0;
    return status;
}
