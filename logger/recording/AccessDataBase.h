#pragma once

// Rows into a measurement database file (CreatTable.h): one prepared insert per table with every
// value bound, in transactions committed in batches. Each operation returns a database status,
// platform::db::Ok when it went well.

#include "platform/db/Database.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct MeasurementConnection {
    // The insert of a table and the Index of its last row.
    struct TableInsert {
        platform::db::Statement statement;
        std::int64_t lastIndex = 0;
    };
    platform::db::Database db;
    std::map<std::string, TableInsert, std::less<>> inserts;
    std::int64_t rowsInBatch = 0;
    // Rows come many to a second: the time text of the row before.
    double lastTime = -1;
    std::string lastTimeText;
};

// Set only while an export runs.
extern std::unique_ptr<MeasurementConnection> AccessConnection;

int OpenAccessConnection(const std::string& path, std::unique_ptr<MeasurementConnection>& conn);
// Commits what is pending and closes the file; conn is empty afterwards, also on failure.
int CloseAccessConnection(std::unique_ptr<MeasurementConnection>& conn);

// A scan row into AutoMeasure, ManualMeasure, ExternalMeasure or TimerMeasure; time is a date
// value.
int InsertMeasureRow(MeasurementConnection& conn, std::string_view table, std::string_view item,
                     std::string_view channel, std::string_view function, std::string_view range,
                     std::string_view resolution, double time, std::string_view data,
                     std::string_view passFail);
int InsertDataLogTempRow(MeasurementConnection& conn, std::string_view item,
                         std::string_view channel, std::string_view function,
                         std::string_view range, std::string_view rate, double time,
                         std::string_view data);
// Gives DataLog the rows of DataLogTemp in Index order and drops DataLogTemp.
int MergeDataLogTemp(MeasurementConnection& conn);
