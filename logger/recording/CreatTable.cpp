/*
 * Builds CREATE TABLE statements from column lists and runs them on a database file. Each column
 * has a name, a SQL type and an optional description, which the statement keeps as a comment after
 * the column. The scan file gets four tables with the same nine columns, differing only in the
 * order of Resolution and Range. The datalog file gets DataLog, and the same column list also
 * makes the DataLogTemp staging table on a database that is already open.
 */
#include "logger/recording/CreatTable.h"

#include "platform/db/Database.h"

#include <initializer_list>

namespace {

struct Column {
    const char* name;
    const char* type;
    const char* description;  // none for Index
};

// The row number; the writer counts it, 1, 2, 3 ... in each table.
constexpr Column IndexColumn{"Index", "INTEGER", nullptr};
constexpr Column MeasTimeColumn{"MeasTime", "DATETIME", "测量日期时间"};
constexpr Column MeasDataColumn{"MeasData", "TEXT", "测量数据"};

std::string CreateStatement(const char* name, std::initializer_list<Column> columns) {
    std::string sql = std::string("CREATE TABLE \"") + name + "\" (";
    bool first = true;
    for (const Column& c : columns) {
        sql += first ? "\n  \"" : ",\n  \"";
        first = false;
        sql += c.name;
        sql += "\" ";
        sql += c.type;
        if (c.description) sql += std::string(" /* ") + c.description + " */";
    }
    return sql + "\n)";
}

// Auto and Manual tables put Resolution before Range, External and Timer tables the other way.
std::string ScanTable(const char* name, bool resolutionFirst) {
    const Column resolution{"Resolution", "VARCHAR(20)", "精度"};
    const Column range{"Range", "VARCHAR(20)", "测量量程"};
    const std::initializer_list<Column> columns = {
        IndexColumn,
        {"Item", "VARCHAR(20)", "项目号(0-99)"},
        {"Channel", "VARCHAR(20)", "通道号(CH0-CH16)"},
        {"Function", "VARCHAR(20)", "测量功能"},
        resolutionFirst ? resolution : range,
        resolutionFirst ? range : resolution,
        MeasTimeColumn,
        MeasDataColumn,
        {"PassFail", "VARCHAR(20)", "是否通过"},
    };
    return CreateStatement(name, columns);
}

std::string DataLogTable(const char* name) {
    const std::initializer_list<Column> columns = {
        IndexColumn,
        {"Item", "VARCHAR(20)", "项目号"},
        {"Channel", "VARCHAR(20)", "通道号"},
        {"Function", "VARCHAR(20)", "测量功能"},
        {"Range", "VARCHAR(20)", "测量量程"},
        {"Rate", "VARCHAR(20)", "采样速率"},
        MeasTimeColumn,
        MeasDataColumn,
    };
    return CreateStatement(name, columns);
}

// The file is a save's temporary one: thrown away whole unless complete, it needs no journal.
int CreateTables(const std::string& path, std::initializer_list<std::string> tables) {
    platform::db::Database db;
    int status = db.open(path, platform::db::Journal::None);
    // Stops at the first open or statement that fails and returns its status; tables created
    // before it stay in the file.
    for (const std::string& sql : tables) {
        if (status != platform::db::Ok) break;
        status = db.exec(sql);
    }
    return status;
}

}  // namespace

int CreateScanDatabase(const std::string& path) {
    return CreateTables(path,
                        {ScanTable("AutoMeasure", true), ScanTable("ManualMeasure", true),
                         ScanTable("ExternalMeasure", false), ScanTable("TimerMeasure", false)});
}

int CreateDataLogDatabase(const std::string& path) {
    return CreateTables(path, {DataLogTable("DataLog")});
}

// Runs on the connection the export already holds, so the staging table lands in the same file as
// DataLog.
int CreateDataLogStaging(platform::db::Database& db) {
    return db.exec(DataLogTable("DataLogTemp"));
}
