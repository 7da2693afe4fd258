#pragma once

#include "platform/meter/SimMeter.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::meter {

// What the sensor program asks of a meter: the function commands and measurement queries of every
// sensor type, and the sensor download (vendor requests 27 to 31).
//
// Measurement queries (":MEASure:VOLTage:DC?" and the others below) answer one reading in the
// meter's format, "%+.6E" ("+1.250000E+00"). Overloads and missing readings come as the numbers
// the programs know them by: kPlusOverloadReading, kMinusOverloadReading and kNoReading of either
// sign. Unless a test queued readings, reading i of a function (counted per meter from 0) is
// SignalReading(function, i), a triangle wave of period 20 around a value typical of the function.
//
// The download layout follows the meter's model (identity().model):
//   QT7768   27: 48-byte header (with the thermocouple flag byte) and the points in one transfer;
//            28: the 48-byte standard-sensor block followed by the header
//   QT7758   27: the 48-byte header with the flag byte; 28: the points
//   others   27: the 48-byte header without the flag byte; 28: the points
// A point is 20 bytes: X and Y (doubles), the algorithm byte, the segment byte, two zero bytes.
// 29 stores the staged definition, 30 starts the meter's own conversion with it, 31 stops that
// conversion. A payload of the wrong length, or 29 or 30 with nothing to work on, stalls the
// request (VI_ERROR_IO), as the firmware does.

inline constexpr double kPlusOverloadReading = -8888;
inline constexpr double kMinusOverloadReading = -7777;
inline constexpr double kNoReading = 9e15;

enum class SensorFunction {
    Dcv,
    Acv,
    Dci,
    Aci,
    Res2W,
    Res4W,
    Continuity,
    Diode,
    Ratio,
    Frequency,
};

// The function command and the measurement query of a function, as the meter's parser spells them.
std::string FunctionCommand(SensorFunction function);
std::string MeasurementQuery(SensorFunction function);

double SignalReading(SensorFunction function, std::uint64_t index);
// A reading as the meter writes it, without its line feed.
std::string FormatReading(double value);
// The number a program reads back from the meter's text of a reading.
double ReplyReading(SensorFunction function, std::uint64_t index);

struct SensorPoint {
    double x = 0;
    double y = 0;
    std::uint8_t algorithm = 0;
    std::uint8_t segment = 0;
};

struct StdSensorSettings {
    std::string name;
    std::string unit;
    std::uint8_t kind = 0;
    std::uint8_t rtdAlpha = 0;
    std::int16_t thermistorOhms = 0;
    float rtdR0 = 0;
    std::uint8_t tcType = 0;
};

// A sensor definition as the meter read it from the download.
struct SensorDefinition {
    std::string name;  // up to the first zero byte
    std::int32_t typeCode = 0;
    std::optional<std::uint8_t> thermocoupleFlag;  // absent in the layout without the flag byte
    std::string unit;
    std::int32_t pointCount = 0;
    std::vector<SensorPoint> points;  // empty for a standard sensor
    std::optional<StdSensorSettings> standard;
};

// The sensor side of one meter. Its state changes only through the meter's requests and the hooks.
class SimSensorSide {
public:
    explicit SimSensorSide(std::string model) : model_(std::move(model)) {}

    // Test hook: the next queries answer these readings in order, whatever function they ask for.
    void queueReadings(const std::vector<double>& readings);
    std::uint64_t readingsTaken(SensorFunction function) const;

    // The definition between its data requests and request 29.
    const std::optional<SensorDefinition>& staged() const { return staged_; }
    // The definition request 29 stored.
    const std::optional<SensorDefinition>& stored() const { return stored_; }
    // The meter converts by itself: request 30 started it, request 31 stops it.
    bool sensorRunning() const { return running_; }

private:
    friend std::shared_ptr<SimSensorSide> InstallSensorSide(SimMeter& meter);

    std::optional<std::string> answerQuery(SensorFunction function);
    ViStatus request27(std::span<const std::uint8_t> data);
    ViStatus request28(std::span<const std::uint8_t> data);

    std::string model_;
    std::deque<double> queued_;
    std::uint64_t taken_[10] = {};
    std::optional<SensorDefinition> staged_;
    std::optional<SensorDefinition> stored_;
    bool running_ = false;
};

// Registers the handlers on the meter, replacing earlier ones of the same commands and requests,
// and returns the state they work on. The named kinds of SimMeterKinds.h come with it installed;
// a test that wants the hooks installs it again on its meter.
std::shared_ptr<SimSensorSide> InstallSensorSide(SimMeter& meter);

}  // namespace platform::meter
