// The sensor project reader over any bytes: a file it takes is saved and read again, and the
// second reading holds the same project as the first.

#include "sensor/model/SensorProjectFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Init();
    fuzz::Reset();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SensorProj proj;
    RefTable table;
    if (!ReadSensorProjectText(bytes, proj, table)) return 0;

    const QByteArray saved = SensorProjectFileText(proj, table);
    SensorProj again;
    RefTable againTable;
    FUZZ_CHECK(ReadSensorProjectText(saved, again, againTable));
    // The project as its file holds it: every field and point, NaN-safe.
    FUZZ_CHECK(SensorProjectFileText(again, againTable) == saved);
    return 0;
}
