// Writes the start corpus of fuzz_import: reference tables as Tallowprobe exports them, in both
// variants, and the text variant with tabs for blanks, each behind the variant byte the target
// reads first. Run from the source tree:
// build-check/tests/fuzz/make_import_corpus.

#include "sensor/model/CodeModule.h"
#include "sensor/plots/ExchangeFiles.h"

#include <QFile>

#include <cstdio>

namespace {

void Write(const char* path, char variant, const QByteArray& text) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(&variant, 1);
    file.write(text);
    std::printf("%s: %lld bytes\n", path, static_cast<long long>(text.size() + 1));
}

}  // namespace

int main() {
    // The rows of the export and import test: segments, both algorithms, large and small values.
    const struct {
        double x, y;
        bool segment;
        std::int16_t algorithm;
    } rows[] = {{-1.5, 20, true, AlgorithmLine},    {0, 0.001, false, AlgorithmLine},
                {2.25, 1e-9, true, AlgorithmLeast}, {3, 4, false, AlgorithmLine},
                {4, 5, false, AlgorithmLine},       {5, 6, false, AlgorithmLine},
                {6, 7e20, false, AlgorithmLine},    {1e16, -3.75, false, AlgorithmLine}};
    RefTable table{};
    int n = 0;
    for (const auto& row : rows) {
        RefPoint& p = table[++n];
        p.Used = true;
        p.X = row.x;
        p.Y = row.y;
        p.SegmentPoint = row.segment;
        p.Algorithm = row.algorithm;
    }
    Write("tests/fuzz/corpus/import/table.csv", 1, RefPointFileText(table, n, FilterCsv));
    Write("tests/fuzz/corpus/import/table.txt", 0, RefPointFileText(table, n, FilterText));
    Write("tests/fuzz/corpus/import/two-rows.csv", 1, RefPointFileText(table, 2, FilterCsv));
    // The rows a table takes, in the text variant saved as tab-separated text: each run of
    // blanks a tab.
    QByteArray tabs;
    for (const char c : RefPointFileText(table, 6, FilterText)) {
        if (c != ' ')
            tabs.append(c);
        else if (!tabs.endsWith('\t'))
            tabs.append('\t');
    }
    Write("tests/fuzz/corpus/import/tabs.txt", 0, tabs);
    return 0;
}
