#include "sensor/model/SensorProjectFile.h"

#include "platform/settings/SettingsStore.h"
#include "tests/sensor/model/ModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>
#include <limits>

using platform::ui::Answer;
using platform::ui::Icon;

namespace {

// The one refusal message, in English, for any file that cannot be read as a project.
const QString kNotAProject =
    QStringLiteral("The file is not a sensor project, nothing was opened! ");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparisons with it fail instead of stopping
    // the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT here ends only this helper; the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString Temp(const QString& name) {
    return testenv::TempFolder() + QLatin1Char('/') + name;
}

// The fixture written by hand from the file's line table: a thermocouple project with a linear
// segment of three points and a least-squares segment of five.
QByteArray GoldenBytes() {
    return ReadAll(QStringLiteral(TALVO_TEST_DATA "/sensor/golden.spj"));
}

QStringList GoldenLines() {
    // Splitting on CRLF leaves an empty piece after the last line's end, which is removed, so
    // index i is line i of the file counted from 0.
    QStringList lines = QString::fromLatin1(GoldenBytes()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

QByteArray Join(const QStringList& lines, const char* end = "\r\n") {
    // Every line gets the ending, the last one included, as the writer ends its lines.
    return (lines.join(QLatin1String(end)) + QLatin1String(end)).toUtf8();
}

// The records the fixture stands for.
void GoldenProject(SensorProj& p, RefTable& t) {
    p = SensorProj{};
    p.Name = QStringLiteral("Probe_7");
    p.TypeCode = SensorThermocouple;
    p.IsThermocouple = 1;
    p.InUnit = QStringLiteral("mV");
    p.OutUnit = QStringLiteral("C");
    p.UnitMode = 1;
    p.InScale = 1000;
    p.NameBytes[0] = 'P';
    p.NameBytes[1] = 'r';
    p.NameBytes[2] = 'o';
    p.StdKind = 2;
    p.UnitBytes[0] = 'C';
    p.TcType = 3;
    p.RtdR0 = 100.5f;
    p.RtdAlpha = 1;
    p.ThermistorOhms = 10000;
    t.fill(RefPoint{});
    const struct {
        double x, y;
        bool segment;
        std::int16_t algorithm;
    } rows[] = {{-2.5, -3, true, 0}, {0, 0, false, 0},
                {1.5, 20, false, 0}, {2, 25.25, true, 1},
                {3, 37.5, false, 1}, {4, 50.125, false, 1},
                {5, 62, false, 1},   {6.12345678901234, 1.5e-7, false, 1}};
    // Rows are filled from 1; row 0 stays default.
    int r = 1;
    for (const auto& row : rows) {
        t[r].Used = true;
        t[r].X = row.x;
        t[r].Y = row.y;
        t[r].SegmentPoint = row.segment;
        t[r].Algorithm = row.algorithm;
        ++r;
    }
}

void ExpectSameProject(const SensorProj& a, const SensorProj& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.TypeCode, b.TypeCode);
    EXPECT_EQ(a.IsThermocouple, b.IsThermocouple);
    EXPECT_EQ(a.InUnit, b.InUnit);
    EXPECT_EQ(a.OutUnit, b.OutUnit);
    EXPECT_EQ(a.UnitMode, b.UnitMode);
    EXPECT_EQ(a.InScale, b.InScale);
    EXPECT_EQ(a.StdSensor, b.StdSensor);
    EXPECT_EQ(a.NameBytes, b.NameBytes);
    EXPECT_EQ(a.StdKind, b.StdKind);
    EXPECT_EQ(a.UnitBytes, b.UnitBytes);
    EXPECT_EQ(a.TcType, b.TcType);
    EXPECT_EQ(a.RtdR0, b.RtdR0);
    EXPECT_EQ(a.RtdAlpha, b.RtdAlpha);
    EXPECT_EQ(a.ThermistorOhms, b.ThermistorOhms);
}

void ExpectSameRows(const RefTable& a, const RefTable& b) {
    // Unused rows are compared only by their Used flag; their other values do not count.
    for (int r = 1; r <= MaxRefPoints; ++r) {
        EXPECT_EQ(a[r].Used, b[r].Used) << r;
        if (!a[r].Used) continue;
        EXPECT_EQ(a[r].X, b[r].X) << r;
        EXPECT_EQ(a[r].Y, b[r].Y) << r;
        EXPECT_EQ(a[r].SegmentPoint, b[r].SegmentPoint) << r;
        EXPECT_EQ(a[r].Algorithm, b[r].Algorithm) << r;
    }
}

using ProjectFileFormat = ModelTest;

TEST_F(ProjectFileFormat, AProjectIsWrittenLineForLineAsTheFixture) {
    SensorProj p;
    RefTable t;
    GoldenProject(p, t);
    const QByteArray golden = GoldenBytes();
    ASSERT_FALSE(golden.isEmpty());
    // The writer must match the fixture byte for byte, line endings included.
    EXPECT_EQ(SensorProjectFileText(p, t), golden);
}

TEST_F(ProjectFileFormat, TheFixtureReadsBackToTheSameProjectAndWritesAgainUnchanged) {
    SensorProj expected;
    RefTable expectedRows;
    GoldenProject(expected, expectedRows);
    SensorProj p;
    RefTable t;
    ASSERT_TRUE(ReadSensorProjectText(GoldenBytes(), p, t));
    ExpectSameProject(p, expected);
    ExpectSameRows(t, expectedRows);
    // Writing what was read gives the fixture again, so reading and then saving changes nothing.
    EXPECT_EQ(SensorProjectFileText(p, t), GoldenBytes());
}

TEST_F(ProjectFileFormat, LineCountsAndPrecision) {
    SensorProj p;
    RefTable t;
    p.InUnit = QStringLiteral("V");
    p.InScale = 1;
    p.RtdR0 = 123.456789f;
    QStringList lines =
        QString::fromUtf8(SensorProjectFileText(p, t)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 51) << "50 lines, each ended";
    EXPECT_EQ(lines[49], " 0 ");
    EXPECT_TRUE(lines[4].isEmpty()) << "an empty output unit is an empty line";

    for (int r = 1; r <= MaxRefPoints; ++r) {
        t[r].Used = true;
        t[r].X = r + 0.12345678901234567;
        t[r].Y = -r / 3.0;
    }
    const QByteArray full = SensorProjectFileText(p, t);
    // Each used row adds four lines: 50 + 500 × 4 = 2050 line ends.
    EXPECT_EQ(full.count("\r\n"), 2050);
    SensorProj back;
    RefTable rows;
    ASSERT_TRUE(ReadSensorProjectText(full, back, rows));
    EXPECT_EQ(LastRefPointIndex(rows), 500);
    // Values that need more than 15 (7) digits keep them, so nothing is lost through a Save.
    EXPECT_EQ(rows[1].X, 1 + 0.12345678901234567);
    // -3 / 3.0 is exactly -1.
    EXPECT_EQ(rows[3].Y, -1);
    EXPECT_EQ(back.RtdR0, 123.456789f);
    EXPECT_TRUE(back.OutUnit.isEmpty());
}

// Values at the ends of their ranges: a rounded form beyond the largest value would make the
// saved file unreadable.
TEST_F(ProjectFileFormat, EveryNumberReadsBackAsItWasWritten) {
    SensorProj p;
    RefTable t;
    GoldenProject(p, t);
    const double big = std::numeric_limits<double>::max();
    const float single = std::numeric_limits<float>::max();
    p.RtdR0 = single;
    t[2].X = 0.1 + 0.2;
    t[3].Y = -big;
    t[8].X = big;
    t[8].Y = std::numeric_limits<double>::denorm_min();
    const QByteArray text = SensorProjectFileText(p, t);
    const QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    // A non-negative number is written with a leading space, and each number is followed by a
    // space. 0.1 + 0.2 needs all 17 significant digits to read back as the same double.
    EXPECT_EQ(lines[54], QStringLiteral(" 0.30000000000000004  0 "));
    EXPECT_EQ(lines[58], QStringLiteral(" 1.5 -1.7976931348623157E+308 "));
    EXPECT_EQ(lines[50], QStringLiteral("-2.5 -3 ")) << "shorter forms stay as they were";
    SensorProj back;
    RefTable rows;
    ASSERT_TRUE(ReadSensorProjectText(text, back, rows));
    EXPECT_EQ(back.RtdR0, single);
    ExpectSameRows(rows, t);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(SensorProjectFileText(back, rows), text);
}

TEST_F(ProjectFileFormat, TheReaderTakesEveryFormAWriterMayHaveUsed) {
    QStringList l = GoldenLines();
    l[46] = QStringLiteral("  .5E+2");   // R0 without a zero before the point, in exponent form
    l[50] = QStringLiteral("-2.5,-3");   // X and Y parted by a comma
    l[54] = QStringLiteral("\t-.5 0 ");  // a tab and no zero before the point
    l[7] = QStringLiteral("True ");
    SensorProj p;
    RefTable t;
    ASSERT_TRUE(ReadSensorProjectText(Join(l, "\n"), p, t)) << "line feeds alone";
    EXPECT_FLOAT_EQ(p.RtdR0, 50);
    EXPECT_TRUE(p.StdSensor);
    EXPECT_DOUBLE_EQ(t[1].X, -2.5);
    EXPECT_DOUBLE_EQ(t[2].X, -0.5);

    l[7] = QStringLiteral("true");
    ASSERT_TRUE(ReadSensorProjectText("\xEF\xBB\xBF" + Join(l), p, t)) << "a byte-order mark";
    EXPECT_FALSE(p.StdSensor) << "only the word True sets the flag";
    EXPECT_EQ(p.Name, "Probe_7");
}

TEST_F(ProjectFileFormat, TextsAreReadAsUtf8OrElseGbk) {
    QStringList l = GoldenLines();
    l[4] = QStringLiteral("℃");
    SensorProj p;
    RefTable t;
    ASSERT_TRUE(ReadSensorProjectText(Join(l), p, t));
    EXPECT_EQ(p.OutUnit, QStringLiteral("℃"));

    QByteArray gbk = GoldenBytes();
    // These bytes are not valid UTF-8, so the reader falls back to GBK for the name.
    gbk.replace(QByteArray("Probe_7"), QByteArray("\xB2\xE2\xCA\xD4"));  // 测试 in GBK
    ASSERT_TRUE(ReadSensorProjectText(gbk, p, t));
    EXPECT_EQ(p.Name, QStringLiteral("测试"));
}

// The faults of trusting the file: rows that are unused or out of order, and an input scale that
// does not belong to the input unit.
TEST_F(ProjectFileFormat, RowsAreOrderedAndTheInputScaleFollowsTheUnit) {
    QStringList l = GoldenLines();
    l[53] = QStringLiteral("False");    // row 1 not used
    l[58] = QStringLiteral(" 9  99 ");  // row 3 moved to the end of the X range
    SensorProj p;
    RefTable t;
    for (const char* scale : {" 0 ", "abc", " 1 ", " 1000 "}) {
        l[6] = QString::fromLatin1(scale);
        ASSERT_TRUE(ReadSensorProjectText(Join(l), p, t)) << scale;
        EXPECT_EQ(p.InScale, 1000.0f) << scale;
    }
    // With row 1 dropped and row 3's X set to 9, the seven remaining rows are compacted and put in
    // order, with 9 last.
    EXPECT_EQ(LastRefPointIndex(t), 7);
    EXPECT_EQ(Xs(t), (std::vector<double>{0, 2, 3, 4, 5, 6.12345678901234, 9}));
}

using ProjectFileOpen = ModelTest;

TEST_F(ProjectFileOpen, OpeningBuildsTheProjectFromTheFile) {
    const QString path = Temp(QStringLiteral("golden.spj"));
    WriteAll(path, GoldenBytes());
    // Cleared so that the order check below sees only what opening did.
    windows.calls.clear();
    testenv::Ui().expectFile(path);
    FileOpenCommand();

    ASSERT_TRUE(g_ProjectUsed[0]);
    SensorProj expected;
    RefTable rows;
    GoldenProject(expected, rows);
    ExpectSameProject(g_SensorProj[0], expected);
    ExpectSameRows(g_RefPoints[0], rows);
    const ProjInfo& info = g_ProjInfo[0];
    // The project is named after the file without its folder or ending. Both paths point at the
    // file, it counts as saved, and it is not yet applied.
    EXPECT_EQ(info.Name, "golden");
    EXPECT_EQ(info.SavePath, path);
    EXPECT_EQ(info.OpenPath, path);
    EXPECT_TRUE(info.Saved);
    EXPECT_FALSE(info.CurveApplied);
    EXPECT_EQ(g_RefCount, 8);
    EXPECT_EQ(g_RefCurve[0].N, 8);
    EXPECT_EQ(g_ProjectCount, 1);
    EXPECT_EQ(g_TreeProjectCount, 1);
    // Vector index 1 is tree node 2, the first node after the root.
    EXPECT_EQ(windows.tree[1], "golden");
    EXPECT_EQ(windows.calls, (std::vector<QString>{"SetUp", "FillRefList", "LoadLanguageMain"}));

    const auto& request = testenv::Ui().fileRequests().back();
    EXPECT_EQ(request.title, "Open project");
    EXPECT_TRUE(request.fileName.isEmpty());
    EXPECT_TRUE(request.filter.contains(QLatin1String("*.spj")));

    // The opened project can be applied at once.
    EXPECT_TRUE(ApplyReferenceData(0));
}

TEST_F(ProjectFileOpen, OpeningIsRefusedBeforeTheDialogWithoutLinkOrWithTenProjects) {
    // Without a link the open is refused by a box, and with ten projects open by another box. In
    // neither case is a file dialog shown.
    g_Connected = false;
    testenv::Ui().expectBox(QStringLiteral("Please connect to the instrument! "));
    FileOpenCommand();
    g_Connected = true;
    for (int i = 0; i < 10; ++i)
        NewProject();
    testenv::Ui().expectBox(QStringLiteral("You can create only 10 projects as maximum limit! "));
    FileOpenCommand();
    EXPECT_TRUE(testenv::Ui().fileRequests().empty());
    EXPECT_EQ(g_ProjectCount, 10);
}

TEST_F(ProjectFileOpen, ANameInUseIsRefusedAndTheBaseNameEndsAtTheFirstPoint) {
    const QString dotted = Temp(QStringLiteral("a.b.spj"));
    WriteAll(dotted, GoldenBytes());
    testenv::Ui().expectFile(dotted);
    OpenProject();
    // The base name stops at the first point, so a.b.spj becomes the project "a".
    EXPECT_EQ(g_ProjInfo[0].Name, "a");

    QDir().mkpath(Temp(QStringLiteral("other")));
    const QString elsewhere = Temp(QStringLiteral("other/a.spj"));
    WriteAll(elsewhere, GoldenBytes());
    testenv::Ui().expectFile(elsewhere);
    testenv::Ui().expectBox(QStringLiteral("The same project already exists! "));
    // A file in another folder with the same base name is refused, because a project of that name
    // is already open.
    OpenProject();
    EXPECT_EQ(g_ProjectCount, 1);

    const QString capital = Temp(QStringLiteral("A.spj"));
    WriteAll(capital, GoldenBytes());
    testenv::Ui().expectFile(capital);
    // "A" differs from "a" only in case and is accepted, so names are compared with case.
    OpenProject();
    EXPECT_EQ(g_ProjInfo[1].Name, "A");

    // An empty answer stands for a cancelled dialog.
    testenv::Ui().expectFile(QString());
    OpenProject();
    EXPECT_EQ(g_ProjectCount, 2) << "cancelled";
}

// Names are not enough: a project renamed in the tree would let its file be opened a second time.
TEST_F(ProjectFileOpen, AFileThatAnOpenProjectIsBoundToIsRefused) {
    const QString path = Temp(QStringLiteral("bound.spj"));
    WriteAll(path, GoldenBytes());
    testenv::Ui().expectFile(path);
    OpenProject();
    g_ProjInfo[0].Name = QStringLiteral("renamed");

    // The same file, reached through "./" in the path, is still recognized as bound to the open
    // project even though its name changed.
    testenv::Ui().expectFile(Temp(QStringLiteral("./bound.spj")));
    testenv::Ui().expectBox(QStringLiteral("The same project already exists! "));
    OpenProject();
    EXPECT_EQ(g_ProjectCount, 1);

    const int other = NewProject();
    testenv::Ui().expectFile(path);
    testenv::Ui().expectBox(QStringLiteral("The same project already opened,save failed! "));
    // Saving another project into a file bound to an open project is refused too, and that project
    // stays without a save path.
    SaveProject(other);
    EXPECT_TRUE(g_ProjInfo[other].SavePath.isEmpty());
}

// A file that is not a project is refused in the language of the moment, with no word of closing
// anything: the projects open stay open, the active one active.
TEST_F(ProjectFileOpen, AFileThatIsNoProjectIsRefusedAndTheOpenProjectsStay) {
    const int open = NewProject();
    const QString path = Temp(QStringLiteral("notes.spj"));
    WriteAll(path, "no project\r\n");
    // Runs once in language 1 and once in language 0. Each run must show the box in the current
    // language, keep the open project active, close no window and make no window call.
    for (const auto& [language, text] :
         {std::pair(1, kNotAProject),
          std::pair(0, QStringLiteral("该文件不是传感器工程，未打开任何工程! "))}) {
        g_CurrentLang = language;
        windows.calls.clear();
        testenv::Ui().expectFile(path);
        testenv::Ui().expectBox(text);
        OpenProject();
        ASSERT_FALSE(testenv::Ui().boxes().empty());
        EXPECT_EQ(testenv::Ui().boxes().back().text, text);
        EXPECT_EQ(g_ProjectCount, 1);
        EXPECT_TRUE(g_ProjectUsed[open]);
        EXPECT_EQ(windows.active, open);
        EXPECT_TRUE(windows.closed.empty());
        EXPECT_TRUE(windows.calls.empty());
    }
}

TEST_F(ProjectFileOpen, DamagedFilesAreRefusedAndChangeNothing) {
    // A project closed in slot 0 leaves its definition behind; a refused file must not mix in.
    NewProject(Choice("DCV", "V", "Earlier"));
    windows.CloseProjectWindow(0);
    g_RefCount = 42;

    const QStringList golden = GoldenLines();
    // Builds a copy of the golden lines with one line replaced, joined with CRLF.
    auto changed = [&](int line, const char* text) {
        QStringList l = golden;
        l[line] = QString::fromLatin1(text);
        return Join(l);
    };
    // Each case breaks one rule. 49 lines is one short of the 50-line header, and 79 is three
    // short of the 82 that eight rows need. Other cases give a count outside 0 to 500, a number
    // outside its type's range or no number at all, a value beyond the type, standard-kind or
    // algorithm tables, or a row line without exactly two values.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"49 lines", Join(golden.mid(0, 49))},
        {"short of points", Join(golden.mid(0, 79))},
        {"count above 500", changed(49, " 501 ")},
        {"negative count", changed(49, "-1 ")},
        {"count not a number", changed(49, "eight")},
        {"byte beyond its range", changed(10, " 300 ")},
        {"byte not a number", changed(28, " x ")},
        {"type code not whole", changed(1, " 1.5 ")},
        {"type code empty", changed(1, "")},
        {"ohms beyond 16 bits", changed(48, " 40000 ")},
        {"R0 beyond a single", changed(46, " 1E+50 ")},
        {"X not finite", changed(50, " 1.#INF  3 ")},
        {"Y missing", changed(54, " 0 ")},
        {"three values", changed(54, " 0  0  0 ")},
        {"algorithm not a number", changed(52, "Line")},
        {"algorithm beyond its table", changed(52, " 2 ")},
        {"type code beyond its table", changed(1, " 11 ")},
        {"negative type code", changed(1, "-1 ")},
        {"standard kind beyond its table", changed(28, " 3 ")},
        {"damaged number", changed(58, " 1.5.2  20 ")},
    };
    // Each case overwrites the same path. The box must be the not-a-project warning, and no
    // project, count or window may change.
    for (const auto& c : cases) {
        const QString path = Temp(QStringLiteral("damaged.spj"));
        WriteAll(path, c.bytes);
        windows.calls.clear();
        testenv::Ui().expectFile(path);
        testenv::Ui().expectBox(kNotAProject);
        OpenProject();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
        EXPECT_EQ(g_ProjectCount, 0);
        EXPECT_FALSE(g_ProjectUsed[0]);
        EXPECT_EQ(g_SensorProj[0].Name, "Earlier");
        EXPECT_EQ(g_RefCount, 42);
        EXPECT_TRUE(windows.calls.empty());
    }

    // Nothing is waited for, nor read without end.
    const QString pipe = Temp(QStringLiteral("pipe.spj"));
    // The reader is also given a named pipe with no writer, /dev/zero, which never ends, a missing
    // file and a folder. Opening a pipe for reading can block until a writer appears, so each of
    // these must be refused with the box without waiting.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {Temp(QStringLiteral("missing.spj")), pipe,
                                QStringLiteral("/dev/zero"), testenv::TempFolder()}) {
        testenv::Ui().expectFile(path);
        testenv::Ui().expectBox(kNotAProject);
        OpenProject();
    }
    EXPECT_EQ(g_ProjectCount, 0);
    // No pending expectations means every queued dialog answer and box was used, one pair per
    // path.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

using ProjectFileSave = ModelTest;

TEST_F(ProjectFileSave, TheFirstSaveAsksForAFileAndNamesTheProjectAfterIt) {
    const int slot = NewProject();
    SetRows(slot, {{1, 10, true}, {2, 20}});
    const QString path = Temp(QStringLiteral("alpha.spj"));
    testenv::Ui().expectFile(path);
    // Save All on a never-saved project asks for a file, writes the text and names the project,
    // window caption and tree node after the file.
    FileSaveAllCommand();

    EXPECT_EQ(ReadAll(path), SensorProjectFileText(g_SensorProj[slot], g_RefPoints[slot]));
    const ProjInfo& info = g_ProjInfo[slot];
    EXPECT_EQ(info.SavePath, path);
    EXPECT_EQ(info.Name, "alpha");
    EXPECT_TRUE(info.Saved);
    EXPECT_EQ(windows.captions.at(slot), "alpha");
    // FirstNode is 1-based, hence the - 1.
    EXPECT_EQ(windows.tree[info.FirstNode - 1], "alpha");
    // The count becomes 2, the rows of the project just saved.
    EXPECT_EQ(g_RefCount, 2);
    const auto& request = testenv::Ui().fileRequests().back();
    EXPECT_EQ(request.title, "Save project as...");

    // The next save replaces the file without a question, and takes the file's name again.
    g_ProjInfo[slot].Name = QStringLiteral("renamed");
    SetRows(slot, {{1, 10, true}, {2, 20}, {3, 30}});
    windows.active = slot;
    FileSaveCommand();
    // Three rows now: 50 + 3 × 4 = 62 line ends.
    EXPECT_EQ(ReadAll(path).count("\r\n"), 62);
    EXPECT_EQ(g_ProjInfo[slot].Name, "alpha");
    EXPECT_EQ(testenv::Ui().fileRequests().size(), 1u);

    const int second = NewProject();
    // Cancelled; the request still records the file name the dialog was started with.
    testenv::Ui().expectFile(QString());
    SaveProject(second);
    EXPECT_EQ(testenv::Ui().fileRequests().back().fileName, "alpha.spj")
        << "the dialog keeps the last chosen name";
}

TEST_F(ProjectFileSave, TheFirstSaveIntoAnExistingFile) {
    const int slot = NewProject();
    // The new project is named Project-1, so a file with that base name counts as an open project
    // and is refused.
    const QString own = Temp(QStringLiteral("Project-1.spj"));
    const QString other = Temp(QStringLiteral("other.spj"));
    WriteAll(own, "old");
    WriteAll(other, "old");

    testenv::Ui().expectFile(own);
    testenv::Ui().expectBox(QStringLiteral("The same project already opened,save failed! "));
    SaveProject(slot);
    EXPECT_TRUE(g_ProjInfo[slot].SavePath.isEmpty());
    EXPECT_EQ(ReadAll(own), "old");

    testenv::Ui().expectFile(other);
    // A different file that exists is only replaced after a question. Cancel keeps the file and
    // leaves the project unbound.
    testenv::Ui().expectBox(QStringLiteral("The file has existed, wether replace it? "),
                            Answer::Cancel);
    SaveProject(slot);
    EXPECT_TRUE(g_ProjInfo[slot].SavePath.isEmpty());
    EXPECT_EQ(ReadAll(other), "old");
    EXPECT_TRUE(testenv::Ui().fileRequests().back().fileName.isEmpty())
        << "a refusal empties the dialog's file name";

    testenv::Ui().expectFile(other);
    testenv::Ui().expectBox(QStringLiteral("The file has existed, wether replace it? "),
                            Answer::OK);
    // With OK the file is replaced, and the project takes its name.
    SaveProject(slot);
    EXPECT_EQ(g_ProjInfo[slot].Name, "other");
    EXPECT_NE(ReadAll(other), "old");

    // A name typed without an ending takes the dialog's, so the open dialog shows the file.
    const int second = NewProject();
    testenv::Ui().expectFile(Temp(QStringLiteral("plain")));
    SaveProject(second);
    EXPECT_EQ(g_ProjInfo[second].Name, "plain");
    EXPECT_TRUE(QFile::exists(Temp(QStringLiteral("plain.spj"))));
    EXPECT_FALSE(QFile::exists(Temp(QStringLiteral("plain"))));
}

TEST_F(ProjectFileSave, SaveAsWritesACopyAndKeepsTheProjectsOwnFile) {
    const int slot = NewProject();
    const QString own = Temp(QStringLiteral("own.spj"));
    testenv::Ui().expectFile(own);
    SaveProject(slot);
    windows.active = slot;

    const QString copy = Temp(QStringLiteral("copy.spj"));
    testenv::Ui().expectFile(Temp(QStringLiteral("copy")));
    // Save As with a name that has no ending writes copy.spj, which matches the project's own
    // file.
    FileSaveAsCommand();
    EXPECT_EQ(ReadAll(copy), ReadAll(own));
    EXPECT_EQ(testenv::Ui().fileRequests().back().title, "Save project As...");

    testenv::Ui().expectFile(copy);
    // Save As asks about an existing file with its own text under the title Warning; this answer
    // cancels.
    testenv::Ui().expectBox(QStringLiteral("The file has existed, replace it? "), Answer::Cancel);
    FileSaveAsCommand();
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Warning");

    testenv::Ui().expectFile(own);
    testenv::Ui().expectBox(QStringLiteral("The same project already opened,save failed! "));
    // Choosing the project's own file in Save As is refused as well.
    FileSaveAsCommand();

    // After the three Save As attempts the project is still bound to its own file, under its own
    // name.
    EXPECT_EQ(g_ProjInfo[slot].SavePath, own);
    EXPECT_EQ(g_ProjInfo[slot].Name, "own");
}

// The home folder of the test's user, for as long as it lives.
class HomeFolder {
public:
    // Remembers HOME, creates the folder and points HOME at it; the destructor puts the old value
    // back.
    explicit HomeFolder(const QString& path) : old_(qgetenv("HOME")) {
        QDir().mkpath(path);
        qputenv("HOME", QFile::encodeName(path));
    }
    ~HomeFolder() { qputenv("HOME", old_); }

private:
    QByteArray old_;
};

TEST_F(ProjectFileSave, FileDialogsStartInTheFolderLastUsedElseInTheDocumentsFolder) {
    const QString home = Temp(QStringLiteral("home"));
    const HomeFolder user(home);
    QDir(home).mkdir(QStringLiteral("Documents"));
    // Cancels an Open dialog and returns the folder that dialog was started in.
    const auto nextFolder = [] {
        testenv::Ui().expectFile(QString());
        OpenProject();
        return testenv::Ui().fileRequests().back().folder;
    };
    // With no folder remembered yet, dialogs start in home/Documents.
    EXPECT_EQ(nextFolder(), home + QStringLiteral("/Documents"));

    // The folder of the file chosen in one dialog is where the next one starts.
    const int slot = NewProject();
    QDir(home).mkdir(QStringLiteral("tables"));
    const QString chosen = home + QStringLiteral("/tables/a.spj");
    testenv::Ui().expectFile(chosen);
    SaveProject(slot);
    EXPECT_EQ(nextFolder(), home + QStringLiteral("/tables"));
    // The folder is also kept in the settings store, under the group Files and the key LastFolder.
    EXPECT_EQ(platform::settings::GetSetting(QStringLiteral("Tallowprobe"), QStringLiteral("Files"),
                                             QStringLiteral("LastFolder")),
              home + QStringLiteral("/tables"));

    // A folder that is gone, and no documents folder: the home folder.
    QDir(home + QStringLiteral("/tables")).removeRecursively();
    QDir(home).rmdir(QStringLiteral("Documents"));
    EXPECT_EQ(nextFolder(), home);
}

TEST_F(ProjectFileSave, SaveAllSkipsOnlyTheProjectWhoseDialogIsCancelled) {
    const int a = NewProject();
    const int b = NewProject();
    // The answers are queued in order: the first dialog, for a, is cancelled, and the second, for
    // b, saves.
    testenv::Ui().expectFile(QString());
    testenv::Ui().expectFile(Temp(QStringLiteral("b.spj")));
    FileSaveAllCommand();
    EXPECT_TRUE(g_ProjInfo[a].SavePath.isEmpty());
    EXPECT_EQ(g_ProjInfo[b].Name, "b");
}

TEST_F(ProjectFileSave, EveryFailureIsReportedAndNothingIsCalledSaved) {
    const int slot = NewProject();
    // The folder does not exist, so the write fails.
    const QString nowhere = Temp(QStringLiteral("no/such/folder/p.spj"));
    testenv::Ui().expectFile(nowhere);
    testenv::Ui().expectBox(QStringLiteral("Save data unsuccessfully!"));
    SaveProject(slot);
    EXPECT_EQ(g_ProjInfo[slot].SavePath, nowhere) << "the chosen file stays bound";
    EXPECT_EQ(g_ProjInfo[slot].Name, "Project-1");
    EXPECT_FALSE(g_ProjInfo[slot].Saved);
    // No caption is set, because nothing was saved.
    EXPECT_TRUE(windows.captions.empty());

    // A folder where the file should go: the new file can't take its place, the folder stays.
    const QString folder = Temp(QStringLiteral("taken.spj"));
    QDir().mkpath(folder);
    // Save As works on the active project.
    windows.active = slot;
    testenv::Ui().expectFile(folder);
    testenv::Ui().expectBox(QStringLiteral("Save data unsuccessfully!"));
    FileSaveAsCommand();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ProjectFileSave, AFileThatMayNotBeWrittenIsReportedAndKeptWhole) {
    // The superuser could still write the read-only file, so the test would show nothing.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    const int slot = NewProject();
    const QString path = Temp(QStringLiteral("locked.spj"));
    WriteAll(path, "old");
    // The owner may only read. Binding SavePath directly makes the save write without a dialog.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    g_ProjInfo[slot].SavePath = path;
    testenv::Ui().expectBox(QStringLiteral("can not be written! "));
    SaveProject(slot);
    // The old content survives, and the project is not marked saved.
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_FALSE(g_ProjInfo[slot].Saved);
}

}  // namespace
