/*
 * Plays the sensor side of a simulated meter, through one SimSensorSide that every handler
 * InstallSensorSide registers shares. Function commands are accepted without a reply, and
 * measurement queries are answered with queued readings or else a triangle signal. Vendor requests
 * 27 and 28 stage a sensor definition, 29 stores it only once it is complete, 30 starts only with
 * a stored one, and 31 stops. The order is 27, then 28 for the points on models other than QT7768,
 * then 29 and 30.
 */
#include "platform/meter/SensorSide.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::meter {

namespace {

struct FunctionEntry {
    SensorFunction function;
    const char* path;  // what follows ":FUNCtion" and ":MEASure"
    double base;       // the middle of the signal
    double step;       // one step of the triangle
};

// entry() picks a row by the enum's numeric value, so each row must sit at the index of its own
// function.
constexpr FunctionEntry kFunctions[] = {
    {SensorFunction::Dcv, ":VOLTage:DC", 1.0, 0.05},
    {SensorFunction::Acv, ":VOLTage:AC", 2.0, 0.05},
    {SensorFunction::Dci, ":CURRent:DC", 0.01, 0.0005},
    {SensorFunction::Aci, ":CURRent:AC", 0.02, 0.0005},
    {SensorFunction::Res2W, ":RESIstance", 1000.0, 20.0},
    {SensorFunction::Res4W, ":FRESistance", 100.0, 2.0},
    {SensorFunction::Continuity, ":CONTinuity", 10.0, 1.0},
    {SensorFunction::Diode, ":DIODe", 0.6, 0.005},
    {SensorFunction::Ratio, ":VOLTage:DC:RATIo", 0.5, 0.01},
    {SensorFunction::Frequency, ":FREQuency", 1000.0, 10.0},
};

constexpr int kSignalPeriod = 20;
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kPointSize = 20;
constexpr std::size_t kStdBlockSize = 48;
constexpr std::int32_t kMaxPoints = 500;

const FunctionEntry& entry(SensorFunction function) {
    return kFunctions[static_cast<int>(function)];
}

// Little-endian. The top byte is widened before its shift so that it cannot land in the sign bit
// of an int.
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

std::int32_t i32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::int32_t>(u32(d, at));
}

// The low word comes first, and the 64 bits are taken as an IEEE double.
double f64(std::span<const std::uint8_t> d, std::size_t at) {
    const std::uint64_t bits = u32(d, at) | static_cast<std::uint64_t>(u32(d, at + 4)) << 32;
    return std::bit_cast<double>(bits);
}

// The characters of a field up to its first zero byte.
std::string text(std::span<const std::uint8_t> d, std::size_t at, std::size_t size) {
    std::string s;
    for (std::size_t i = at; i < at + size && d[i] != 0; ++i)
        s.push_back(static_cast<char>(d[i]));
    return s;
}

// The header of either layout; false for a point count the meter cannot hold.
bool readHeader(std::span<const std::uint8_t> d, bool withFlag, SensorDefinition& def) {
    // Either layout is 48 bytes. It starts with name 0–19 and type 20–23. With the flag, the flag
    // is at 24, the unit at 25–40 and the count at 44; without it, the unit is at 24–39 and the
    // count at 40.
    def.name = text(d, 0, 20);
    def.typeCode = i32(d, 20);
    if (withFlag) {
        def.thermocoupleFlag = d[24];
        def.unit = text(d, 25, 16);
        def.pointCount = i32(d, 44);
    } else {
        def.thermocoupleFlag.reset();
        def.unit = text(d, 24, 16);
        def.pointCount = i32(d, 40);
    }
    return def.pointCount >= 0 && def.pointCount <= kMaxPoints;
}

std::vector<SensorPoint> readPoints(std::span<const std::uint8_t> d) {
    std::vector<SensorPoint> points;
    // Each point is 20 bytes: two doubles, then two single bytes; bytes 18–19 are not read. A tail
    // shorter than a point is dropped.
    for (std::size_t at = 0; at + kPointSize <= d.size(); at += kPointSize)
        points.push_back({f64(d, at), f64(d, at + 8), d[at + 16], d[at + 17]});
    return points;
}

// The 48-byte block: name 0–19, unit 20–35, kind 36, alpha 37, a 16-bit little-endian signed value
// at 38, a float at 40 and the type at 44.
StdSensorSettings readStdBlock(std::span<const std::uint8_t> d) {
    StdSensorSettings s;
    s.name = text(d, 0, 20);
    s.unit = text(d, 20, 16);
    s.kind = d[36];
    s.rtdAlpha = d[37];
    s.thermistorOhms = static_cast<std::int16_t>(d[38] | d[39] << 8);
    s.rtdR0 = std::bit_cast<float>(u32(d, 40));
    s.tcType = d[44];
    return s;
}

}  // namespace

std::string FunctionCommand(SensorFunction function) {
    return std::string(":FUNCtion") + entry(function).path;
}

std::string MeasurementQuery(SensorFunction function) {
    return std::string(":MEASure") + entry(function).path + "?";
}

// The phase runs 0–19 and folds at 10, and centring subtracts 5. For Dcv, index 0 gives 1.0 −
// 5·0.05 = 0.75, index 10 gives 1.25 and index 15 gives 1.0.
double SignalReading(SensorFunction function, std::uint64_t index) {
    const int phase = static_cast<int>(index % kSignalPeriod);
    const int triangle = phase <= kSignalPeriod / 2 ? phase : kSignalPeriod - phase;
    return entry(function).base + entry(function).step * (triangle - kSignalPeriod / 4);
}

// For example 0.75 becomes "+7.500000E-01".
std::string FormatReading(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.6E", value);
    return buffer;
}

// This is the value a client reads back after formatting rounds it to seven significant digits.
double ReplyReading(SensorFunction function, std::uint64_t index) {
    return std::strtod(FormatReading(SignalReading(function, index)).c_str(), nullptr);
}

void SimSensorSide::queueReadings(const std::vector<double>& readings) {
    queued_.insert(queued_.end(), readings.begin(), readings.end());
}

std::uint64_t SimSensorSide::readingsTaken(SensorFunction function) const {
    return taken_[static_cast<int>(function)];
}

std::optional<std::string> SimSensorSide::answerQuery(SensorFunction function) {
    // The index advances even when a queued value answers, so the signal skips those steps. The
    // queue is shared by all functions.
    const std::uint64_t index = taken_[static_cast<int>(function)]++;
    if (!queued_.empty()) {
        const double value = queued_.front();
        queued_.pop_front();
        return FormatReading(value);
    }
    return FormatReading(SignalReading(function, index));
}

ViStatus SimSensorSide::request27(std::span<const std::uint8_t> data) {
    // Cleared first, so a refused request leaves nothing staged.
    staged_.reset();
    if (data.size() < kHeaderSize) return VI_ERROR_IO;
    SensorDefinition def;
    if (!readHeader(data, model_ == "QT7758" || model_ == "QT7768", def)) return VI_ERROR_IO;
    if (model_ == "QT7768") {
        // The points travel with the header here. A count of 3 needs 48 + 60 = 108 bytes.
        if (data.size() != kHeaderSize + kPointSize * def.pointCount) return VI_ERROR_IO;
        def.points = readPoints(data.subspan(kHeaderSize));
    } else if (data.size() != kHeaderSize) {
        return VI_ERROR_IO;
    }
    staged_ = std::move(def);
    return VI_SUCCESS;
}

ViStatus SimSensorSide::request28(std::span<const std::uint8_t> data) {
    // On QT7768 this request carries the standard block followed by a flagged header, exactly 96
    // bytes. Its definition is complete without points.
    if (model_ == "QT7768") {
        staged_.reset();
        if (data.size() != kStdBlockSize + kHeaderSize) return VI_ERROR_IO;
        SensorDefinition def;
        if (!readHeader(data.subspan(kStdBlockSize), true, def)) return VI_ERROR_IO;
        def.standard = readStdBlock(data);
        staged_ = std::move(def);
        return VI_SUCCESS;
    }
    // A definition must be staged without points yet. The data must be exactly 20 bytes per point,
    // so a count of 0 takes empty data.
    if (!staged_ || !staged_->points.empty() ||
        data.size() != kPointSize * static_cast<std::size_t>(staged_->pointCount))
        return VI_ERROR_IO;
    staged_->points = readPoints(data);
    return VI_SUCCESS;
}

std::shared_ptr<SimSensorSide> InstallSensorSide(SimMeter& meter) {
    auto side = std::make_shared<SimSensorSide>(meter.identity().model);
    const SimMeter::CommandHandler accept = [](const std::string&) { return std::nullopt; };
    for (const FunctionEntry& e : kFunctions) {
        meter.onCommand(FunctionCommand(e.function), accept);
        meter.onCommand(MeasurementQuery(e.function), [side, f = e.function](const std::string&) {
            return side->answerQuery(f);
        });
    }
    meter.onVendorOut(27, [side](const VendorSetup&, std::span<const std::uint8_t> data) {
        return side->request27(data);
    });
    meter.onVendorOut(28, [side](const VendorSetup&, std::span<const std::uint8_t> data) {
        return side->request28(data);
    });
    meter.onVendorOut(29, [side](const VendorSetup&, std::span<const std::uint8_t>) {
        // Complete means it has a standard block, or as many points as its header counts.
        const bool complete =
            side->staged_ &&
            (side->staged_->standard ||
             static_cast<std::int32_t>(side->staged_->points.size()) == side->staged_->pointCount);
        if (!complete) return VI_ERROR_IO;
        // The reset is needed because a moved-from optional still holds a value.
        side->stored_ = std::move(side->staged_);
        side->staged_.reset();
        return VI_SUCCESS;
    });
    meter.onVendorOut(30, [side](const VendorSetup&, std::span<const std::uint8_t>) {
        if (!side->stored_) return VI_ERROR_IO;
        side->running_ = true;
        return VI_SUCCESS;
    });
    meter.onVendorOut(31, [side](const VendorSetup&, std::span<const std::uint8_t>) {
        side->running_ = false;
        return VI_SUCCESS;
    });
    return side;
}

}  // namespace platform::meter
