/*
 * Builds inputs for the project-file checks and captures their outputs. Fixture bytes come from a
 * hex text format, two fixed program states are set up for datalog and scan projects, files are
 * written to the temp folder, and every global a project load may change is taken as a snapshot.
 * Both state setters begin with ResetGlobalState, so their order does not matter.
 * CaptureProjectState copies the globals in ProjectState's member order, so two snapshots compare
 * with ==.
 */
#include "tests/logger/core/CoreFixtures.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <vector>

namespace corefixtures {

namespace {

QString FixtureFolder() {
    return QStringLiteral(TALVO_TEST_DATA "/logger");
}

}  // namespace

// A missing file is a non-fatal failure that returns no bytes, so the calling check still runs and
// fails on content.
QByteArray HexFixture(const QString& name) {
    QFile file(FixtureFolder() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    // Capture 1 is the offset, 2 and 3 the optional count and stride (present together or not at
    // all), 4 the hex bytes; static, so it is built once.
    static const QRegularExpression placement(
        QStringLiteral(R"(^(\d+)(?:\s+x(\d+)\s+\+(\d+))?\s*:\s*(.*)$)"));
    QByteArray bytes;
    std::vector<bool> placed;
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        QString line = QString::fromUtf8(file.readLine());
        // Without a '#' indexOf gives −1, and left(−1) keeps the whole line.
        line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1String("size "))) {
            // A size line replaces both buffers, so any placement before it falls outside the
            // empty file and fails.
            bytes = QByteArray(line.mid(5).toInt(), '\0');
            placed.assign(bytes.size(), false);
            continue;
        }
        const QRegularExpressionMatch m = placement.match(line);
        if (!m.hasMatch()) {
            ADD_FAILURE() << name.toStdString() << ":" << lineNo << ": unreadable line";
            continue;
        }
        const int offset = m.captured(1).toInt();
        // Without a repeat the bytes are placed once and stride is unused; with x3 +8 they go to
        // offset, offset + 8 and offset + 16.
        const int count = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        const int stride = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        const QStringList hex = m.captured(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int n = 0; n < count; ++n) {
            for (int i = 0; i < hex.size(); ++i) {
                const int at = offset + n * stride + i;
                // One flag per byte: an overlap is reported and skipped, keeping the first value.
                if (at >= bytes.size() || placed[at]) {
                    ADD_FAILURE() << name.toStdString() << ":" << lineNo << ": byte " << at
                                  << " outside the file or placed twice";
                    continue;
                }
                // A token that is not hex reads as 0 without any failure.
                bytes[at] = static_cast<char>(hex[i].toInt(nullptr, 16));
                placed[at] = true;
            }
        }
    }
    return bytes;
}

void SetDatalogProjectState() {
    ResetGlobalState();
    ProjectType = ProjectModeDatalog;
    DataLogConfig = {StartTimer, 920901909, 3600, StopTime, 2097151, 41, 12,
                     0xAB,       1,         3,    Func4WR,  3,       -2};
    DataLogSave = {FlagTrue, 120};
    ScanRunConfig.AutoLoopCount = 1;
    ScanRunConfig.TableLoopInterval = 60;
    ScanRunConfig.ExtTriggerEdge = EdgeFalling;
}

void SetScanProjectState() {
    ResetGlobalState();
    ProjectType = ProjectModeScan;
    DataLogConfig.EndCount = 10000;
    ScanRunConfig = {ScanStartAtTime, 920901909,    ScanEndAfterLoops, 920901919, 3, 60,
                     ExecOneGroup,    ExecAllItems, EdgeFalling,       0x12345678};
    ScanSave = {FlagTrue, 90};
    TaskCount = {2, 1, 1, 1, 0};
    TotalTaskCount = 5;
    Tasks[KindAuto][0] = {
        FlagTrue, 0, 1, FuncDCV, 3, 1, KindAuto, {10, 5, 0, 0, 0, 1, 0, 1.5f, 0}, StateWaiting};
    Tasks[KindAuto][1] = {FlagTrue, 1, 16,       FuncCAP,
                          6,        2, KindAuto, {100, 32399, 0, 3723, 0, 0, 1, 0, -2.0f},
                          StateIdle};
    // Only channel and function are set; the rest of the entry keeps what ResetGlobalState left.
    Tasks[KindAuto][2].Channel = 99;
    Tasks[KindAuto][2].MeasFunc = 42;
    Tasks[KindManual][0] = {FlagFalse,        0,           2, Func2WR, 7, 0, KindManual,
                            {1, 0, 0, 0, 15}, StateWaiting};
    Tasks[KindExt][0] = {FlagTrue, 0, 3, FuncACV, 5, 2, KindExt, {20, 61, 0, 0, 7}, StateOver};
    Tasks[KindTimer][0] = {
        FlagTrue,    0, 4,         FuncDCI,
        2,           1, KindTimer, {50, 3600, 1015027199, 0, 0, 1, 1, 0.25f, -2.0f},
        StateRunning};
}

QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = testenv::TempFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // A failed open is recorded but the path is still returned, so the caller fails later on the
    // content.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing file also gives empty bytes, the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

ProjectState CaptureProjectState() {
    // Aggregate order must match the member order of ProjectState.
    return {ProjectType, ProjectOpen,      ProjectPath,      ProjectFolder, DataLogConfig,
            DataLogSave, ScanRunConfig,    ScanSave,         TaskCount,     TotalTaskCount,
            Tasks,       SaveTimerEnabled, SaveTimerMinutes, SaveTimerMs};
}

}  // namespace corefixtures
