// The acquisition poll over a meter whose every answer comes from the fuzzer's bytes, short
// replies, time-outs and I/O errors among them: datalog counts and sample blocks, scan states,
// buffer states and result chunks. Whatever arrives, the ring stays within its one allocation and
// its indices, the text list is written only in its rows, and every stored reading is a number.
//
// Input: a byte that picks a datalog (even) or a scan (odd) run, then the meter's answers
// (see ByteMeter) for up to a few hundred ticks of the poll.

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/core/TextViewLayout.h"
#include "platform/time/Clock.h"
#include "tests/fuzz/FuzzScanProject.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <vector>

namespace {

class Cells final : public TextListCells {
public:
    explicit Cells(int rows) : rows_(rows, std::vector<QString>(8)) {}
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    QString Cell(int row, int column) const override {
        FUZZ_CHECK(row >= 1 && row <= RowCount() && column >= 0 && column < 8);
        return rows_[row - 1][column];
    }
    void SetCell(int row, int column, const QString& text) override {
        FUZZ_CHECK(row >= 1 && row <= RowCount() && column >= 0 && column < 8);
        rows_[row - 1][column] = text;
    }

private:
    std::vector<std::vector<QString>> rows_;
};

// Constants that pass DCV range 1 through, so words convert.
void ConvertibleDatalog() {
    DataLogConfig.MeasFunc = FuncDCV;
    DataLogConfig.Range = 1;
    DataLogConfig.RateIndex = 5;
    const std::size_t record = CalibrationRecordIndex(0, 1);
    CalibrationTable[record + GainMidField] = 1;
    CalibrationTable[record + GainHighField] = 1;
    CalibrationTable[UpperThresholdIndex(0, 1)] = 1e9;
    CalibrationTable[GainCorrectionIndex(0, 1) + 1] = 1;
}

void CheckRing(const SampleRecord* storage) {
    FUZZ_CHECK(SampleRing.data() == storage);
    FUZZ_CHECK(SampleRing.size() == static_cast<std::size_t>(SampleRingCapacity));
    FUZZ_CHECK(SampleRingCount >= 0 && SampleRingCount <= SampleRingSize);
    FUZZ_CHECK(SampleRingStart >= 0 && SampleRingStart < SampleRingSize);
    FUZZ_CHECK(SampleRingEnd >= 0 && SampleRingEnd < SampleRingSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Init();
    fuzz::Reset();
    fuzz::ByteStream stream(data, size);
    const bool scan = stream.byte() % 2 == 1;
    // The ring's storage lives for the process, as in the program; a fresh state per input
    // must not cost a new allocation of it.
    std::vector<SampleRecord> ring;
    ring.swap(SampleRing);
    ResetGlobalState();
    InitGlobalDefaults();
    ring.swap(SampleRing);
    LanguageIndex = 1;
    DeviceModel = 3;
    if (scan) {
        fuzzsupport::ScanProject();
    } else {
        ProjectType = ProjectModeDatalog;
        ConvertibleDatalog();
    }
    EnsureSampleRingStorage();
    EmptySampleRing();
    const SampleRecord* const storage = SampleRing.data();
    InstrumentSession = fuzz::OpenByteMeter(stream, VisaResourceManager);
    FUZZ_CHECK(InstrumentSession != 0);
    AcquisitionRunning = FlagTrue;

    Cells list(scan ? TotalTaskCount : 1);
    for (int tick = 0; tick < 400 && stream.remaining() > 0; ++tick) {
        platform::time::virtualClock().advance(100);
        PollReport report;
        const std::int32_t before = SampleRingCount;
        if (scan) {
            PollScan(&list, report);
            FUZZ_CHECK(SampleRingStart == 0);
        } else {
            PollDatalogData(&list, report);
        }
        CheckRing(storage);
        FUZZ_CHECK(report.notConverted >= 0 && report.unknownTasks >= 0 && report.notStored >= 0 &&
                   report.unlisted >= 0 && report.notReceived >= 0);
        // What this tick stored is newest in the ring and holds numbers.
        const std::int32_t added = SampleRingCount - before;
        for (std::int32_t k = 0; k < added && !scan; ++k)
            FUZZ_CHECK(std::isfinite(DatalogRecord(SampleRingCount - 1 - k).Value));
        for (std::int32_t k = before; k < SampleRingCount && scan; ++k)
            FUZZ_CHECK(!std::isnan(SampleRing[k].Value));
    }
    viClose(InstrumentSession);
    platform::visa::InstallBackend(nullptr);
    return 0;
}
