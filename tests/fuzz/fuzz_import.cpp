// The reference-table import of a project window over any file, in both variants (CSV and text):
// a file it refuses changes nothing (the table, its undo copy and the undo and redo buttons) and
// says why in one box, and a table it takes is exported and imported again as the same table.
//
// Input: a variant byte (odd: CSV, even: text), then the file's bytes.

#include "sensor/app/MainFrm.h"
#include "sensor/model/CodeModule.h"
#include "sensor/plots/ExchangeFiles.h"
#include "sensor/windows/SensorProjFrm.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>

namespace {

// The bench's project measures voltage, for which the meter sets no input limit.
constexpr double kNoInputLimit = -1;

struct Bench {
    std::unique_ptr<MainFrm> main;
    QTemporaryDir dir;
    int slot = 0;
};

Bench& TheBench() {
    static Bench* bench = [] {
        auto* b = new Bench;
        ResetSensorModel();
        ResetLinkState();
        b->main = std::make_unique<MainFrm>();
        SensorPropertyInput in;
        in.Txtname = QStringLiteral("Probe_01");
        in.Combtype = QStringLiteral("DCV");
        in.CombInunit = QStringLiteral("V");
        in.Comboa = QStringLiteral("Pt385");
        in.TextR0 = QStringLiteral("100");
        in.CombOutunit = QStringLiteral("kg");
        FUZZ_CHECK(NewSensorProject(in));
        b->slot = g_CurProject;
        return b;
    }();
    return *bench;
}

bool SamePoint(const RefPoint& a, const RefPoint& b) {
    return a.Used == b.Used && std::memcmp(&a.X, &b.X, sizeof a.X) == 0 &&
           std::memcmp(&a.Y, &b.Y, sizeof a.Y) == 0 && a.SegmentPoint == b.SegmentPoint &&
           a.Algorithm == b.Algorithm && a.InUnitText == b.InUnitText &&
           a.OutUnitText == b.OutUnitText;
}

bool SameTable(const RefTable& a, const RefTable& b) {
    for (std::size_t r = 0; r < a.size(); ++r)
        if (!SamePoint(a[r], b[r])) return false;
    return true;
}

// The table as rows the window starts each input with: a line and a least-squares segment.
void StartTable(RefTable& t) {
    for (RefPoint& p : t)
        p = RefPoint{};
    const double points[][2] = {{0, 0}, {1, 50}, {2, 100}, {3, 150}, {4, 200}, {5, 250}};
    for (int r = 1; r <= 6; ++r) {
        t[r].Used = true;
        t[r].X = points[r - 1][0];
        t[r].Y = points[r - 1][1];
        t[r].SegmentPoint = r == 1 || r == 3;
        t[r].Algorithm = r >= 3 ? AlgorithmLeast : AlgorithmLine;
    }
}

int UsedRows(const RefTable& t) {
    int n = 0;
    for (int r = 1; r <= MaxRefPoints; ++r)
        if (t[r].Used) n = r;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::Init();
    Bench& b = TheBench();
    fuzz::Reset();
    const int filter = data[0] % 2 ? FilterCsv : FilterText;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const QString path = b.dir.filePath(filter == FilterCsv ? "points.CSV" : "points.txt");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    SensorProjFrm& form = *g_ProjectForms[b.slot];
    StartTable(g_RefPoints[b.slot]);
    StartTable(g_RefPointsUndo[b.slot]);
    g_RefPointsUndo[b.slot][2].Y = -1;
    form.UndoAresBtn->setEnabled(false);
    form.RedoAresBtn->setEnabled(true);
    const RefTable table = g_RefPoints[b.slot];
    const RefTable undo = g_RefPointsUndo[b.slot];

    fuzz::Ui().expectFile(path, filter);
    form.ImportAresBtn_MouseClick();

    if (ParseRefPointFile(bytes, filter, kNoInputLimit).result != RefPointImport::Accepted) {
        FUZZ_CHECK(fuzz::Ui().boxes().size() == 1);
        FUZZ_CHECK(SameTable(g_RefPoints[b.slot], table));
        FUZZ_CHECK(SameTable(g_RefPointsUndo[b.slot], undo));
        FUZZ_CHECK(!form.UndoAresBtn->isEnabled() && form.RedoAresBtn->isEnabled());
        return 0;
    }
    FUZZ_CHECK(fuzz::Ui().boxes().empty());
    FUZZ_CHECK(SameTable(g_RefPointsUndo[b.slot], table));
    FUZZ_CHECK(form.UndoAresBtn->isEnabled() && !form.RedoAresBtn->isEnabled());

    // What was taken goes out and comes back as it was.
    const RefTable taken = g_RefPoints[b.slot];
    const int n = UsedRows(taken);
    const QByteArray exported = RefPointFileText(taken, n, filter);
    const RefPointImport again = ParseRefPointFile(exported, filter, kNoInputLimit);
    FUZZ_CHECK(again.result == RefPointImport::Accepted || n == 0);
    if (again.result == RefPointImport::Accepted)
        FUZZ_CHECK(RefPointFileText(again.table, again.count, filter) == exported);
    return 0;
}
