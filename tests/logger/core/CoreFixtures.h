#pragma once

#include "logger/core/DataDefine.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace corefixtures {

// Bytes of a hand-written fixture in tests/data/logger. The format, line by line:
//   size N                          the file's length; every byte not listed is 0
//   OFFSET: HH HH ...               bytes at a decimal offset
//   OFFSET xCOUNT +STRIDE: HH ...   the same bytes COUNT times, STRIDE bytes apart
//   # ...                           a comment, also after the bytes
// A byte placed twice fails the test, so a line that runs into the next shows.
QByteArray HexFixture(const QString& name);

// The program state that the fixtures hold.
void SetDatalogProjectState();
void SetScanProjectState();

QString WriteFile(const QString& name, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Everything a project file load may change.
struct ProjectState {
    std::uint8_t projectType;
    std::int16_t projectOpen;
    QString projectPath;
    QString projectFolder;
    DataLogConfigRecord dataLog;
    SaveConfig dataLogSave;
    ScanRunConfigRecord scanRun;
    SaveConfig scanSave;
    TaskCountTable taskCount;
    std::int16_t totalTaskCount;
    TaskTable tasks;
    std::int16_t saveTimerEnabled;
    std::int32_t saveTimerMinutes;
    std::int32_t saveTimerMs;

    bool operator==(const ProjectState&) const = default;
};
ProjectState CaptureProjectState();

}  // namespace corefixtures
