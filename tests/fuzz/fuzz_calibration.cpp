// The calibration read over any meter answers, then the conversion of raw datalog words with the
// constants it took: a failed read keeps the table, the parallel resistance ends up within its
// bounds, and every word converts to a finite value (the over-range value included) or leaves
// the sample as it was.
//
// Input: the meter's answers to "*IDN?" and to the image request (see ByteMeter), then records of
// a function byte, a range byte and a raw word (4 bytes, little-endian) to convert.

#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Init();
    fuzz::Reset();
    ResetGlobalState();
    InitGlobalDefaults();
    fuzz::ByteStream stream(data, size);
    InstrumentSession = fuzz::OpenByteMeter(stream, VisaResourceManager);
    FUZZ_CHECK(InstrumentSession != 0);

    // Constants of an earlier meter, which a failed read must keep.
    for (std::size_t i = 0; i < CalibrationTable.size(); ++i)
        CalibrationTable[i] = 1.0 + static_cast<double>(i % 7) / 8;
    CalibrationTable[ParallelResistanceIndex] = 10.5e6;
    const CalibrationTableData before = CalibrationTable;

    ReadCalibrationData();
    const double parallel = CalibrationTable[ParallelResistanceIndex];
    FUZZ_CHECK(parallel >= 9e6 && parallel <= 11e6);
    if (!CalibrationTableValid)
        FUZZ_CHECK(std::memcmp(&before, &CalibrationTable, sizeof before) == 0);

    while (stream.remaining() >= 6) {
        DataLogConfig.MeasFunc = static_cast<std::int16_t>(stream.byte() % 14);
        const std::uint8_t range = stream.byte();
        DataLogConfig.Range = static_cast<std::int16_t>(range % 8);
        RangeSet = static_cast<std::int16_t>(range / 8 % 2);
        const std::uint32_t word = stream.dword();
        const SampleRecord was = CurrentSample;
        if (ConvertRawSampleSilently(word)) {
            FUZZ_CHECK(std::isfinite(CurrentSample.Value));
        } else {
            FUZZ_CHECK(CurrentSample == was);
        }
    }
    viClose(InstrumentSession);
    platform::visa::InstallBackend(nullptr);
    return 0;
}
