#pragma once

// The tables of the measurement database files. They are SQLite files: the tables, the columns in
// their order and the descriptions of the columns are those of the database the logger has always
// written, the descriptions kept as comments in each table's schema.

#include <string>

namespace platform::db {
class Database;
}

// Creates a database file at path (a new or empty file) with its tables: AutoMeasure,
// ManualMeasure, ExternalMeasure and TimerMeasure for a scan, DataLog for a datalog. Returns a
// database status, platform::db::Ok when it went well.
int CreateScanDatabase(const std::string& path);
int CreateDataLogDatabase(const std::string& path);
// The staging table DataLogTemp of a datalog's rows, with DataLog's columns, in the file itself:
// held in memory, it would hold every reading of the ring a second time.
int CreateDataLogStaging(platform::db::Database& db);
