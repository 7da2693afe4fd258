#include "sensor/link/Measurement.h"

#include "platform/numbers/Rounding.h"
#include "sensor/model/StringFunction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// FunctionSuffixTable: what follows ":FUNCtion" and ":MEASure" for each sensor type.
struct FunctionSuffix {
    const char* first;
    const char* second;
};

constexpr FunctionSuffix kFunctionSuffixTable[] = {
    {":VOLTage", ":DC"},        // 0 DCV
    {":VOLTage", ":AC"},        // 1 ACV
    {":CURRent", ":DC"},        // 2 DCI
    {":CURRent", ":AC"},        // 3 ACI
    {":RESIstance", ""},        // 4 2WR
    {":FRESistance", ""},       // 5 4WR
    {":CONTinuity", ""},        // 6 continuity
    {":DIODe", ""},             // 7 diode
    {":VOLTage", ":DC:RATIo"},  // 8 ratio
    {":FREQuency", ""},         // 9 frequency
};
// The thermocouple and any other code measure DC volts.
constexpr FunctionSuffix kDefaultSuffix = {":VOLTage", ":DC"};

constexpr double kInvalidReadings[] = {-8888.0, -7777.0, 9e15, -9e15};

}  // namespace

MeasurementCommands MeasurementCommandsFor(std::int32_t typeCode) {
    const bool known =
        typeCode >= 0 && typeCode < static_cast<std::int32_t>(std::size(kFunctionSuffixTable));
    const FunctionSuffix& s = known ? kFunctionSuffixTable[typeCode] : kDefaultSuffix;
    const QString path = QLatin1String(s.first) + QLatin1String(s.second);
    return {QStringLiteral(":FUNCtion") + path,
            QStringLiteral(":MEASure") + path + QLatin1Char('?')};
}

bool IsInvalidReading(double replyNumber) {
    for (double sentinel : kInvalidReadings)
        if (replyNumber == sentinel) return true;
    return false;
}

ScaledReading ScaleReading(double replyNumber, double inScale) {
    if (IsInvalidReading(replyNumber)) return {replyNumber, false};
    return {replyNumber * inScale, true};
}

std::optional<double> ReplyNumber(const QString& reply) {
    if (!reply.endsWith(QLatin1Char('\n'))) return std::nullopt;
    const QByteArray text = reply.toLatin1();
    const char* const end = text.constData() + text.size();
    const char* p = text.constData();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    const char* const start = p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const auto digits = [&] {
        const char* from = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        return p != from;
    };
    const bool whole = digits();
    // A point or an exponent marker without digits after it is what is left of a longer number.
    if (p != end && *p == '.') {
        ++p;
        if (!digits()) return std::nullopt;
    } else if (!whole) {
        return std::nullopt;
    }
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (!digits()) return std::nullopt;
    }
    // from_chars takes no plus sign; the sign goes on afterwards.
    const bool negative = *start == '-';
    const char* from = *start == '+' || *start == '-' ? start + 1 : start;
    double value = 0;
    const auto r = std::from_chars(from, p, value);
    if (r.ec != std::errc() || r.ptr != p) return std::nullopt;
    return negative ? -value : value;
}

void ApplyWindowRule(WaveView& v) {
    if (v.Position <= v.PointsPerScreen - 1) {
        v.FirstVisible = 0;
        v.LastVisible = v.PointsPerScreen - 1;
    } else {
        v.FirstVisible += 1;
        v.LastVisible = v.FirstVisible + v.PointsPerScreen - 1;
    }
    v.ViewStart = v.FirstVisible * v.Period;
    v.ViewEnd = v.LastVisible * v.Period;
}

void AppendRecordedSample(WaveView& v, double value) {
    v.Position += 1;
    v.Count = v.Position + 1;
    if (v.Position == 0) {
        // The old recording's storage goes with it, however long it was.
        std::vector<WaveSample> fresh;
        fresh.reserve(FirstRecordChunk);
        v.Samples.swap(fresh);
    }
    const auto count = static_cast<std::size_t>(v.Count);
    if (count > v.Samples.capacity()) {
        const std::size_t doubled =
            std::max<std::size_t>(2 * v.Samples.capacity(), FirstRecordChunk);
        v.Samples.reserve(std::max(count, std::min<std::size_t>(doubled, MaxRecordSamples)));
    }
    v.Samples.resize(count);
    ApplyWindowRule(v);
    v.Samples[v.Position] = {static_cast<double>(v.Position), value};
}

namespace {

// Whether every sample before the newest is a missed reading, so that the newest is the first the
// recording draws. Stops at the first drawn sample, which is nearly always the first of all.
bool firstDrawnSample(const WaveView& v) {
    const auto before =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(0, v.Position)), v.Samples.size());
    for (std::size_t i = 0; i < before; ++i)
        if (!IsMissedReading(v.Samples[i].Value)) return false;
    return true;
}

}  // namespace

void UpdateExtent(WaveView& v, double& max, double& min, double value, bool valid) {
    // A reading that never came draws nothing, so it has no place in the extents; the first
    // reading that did come starts them, as the first of the recording does.
    if (IsMissedReading(value)) return;
    const bool first = firstDrawnSample(v);
    if (!valid) {
        if (first) {
            v.ValueTop = max = PlaceholderExtent;
            v.ValueBottom = min = -PlaceholderExtent;
        }
        return;
    }
    if (first) {
        v.ValueTop = v.ValueBottom = max = min = value;
        return;
    }
    if (value > max) v.ValueTop = max = value;
    if (value < min) v.ValueBottom = min = value;
}

int FilterSampleKey(int keyAscii, int textLength) {
    constexpr int kBackspace = 8;
    constexpr int kEnter = 13;
    if (keyAscii == kBackspace || keyAscii == kEnter) return keyAscii;
    if (textLength >= 4) return 0;
    if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == '.') return keyAscii;
    return 0;
}

SamplePeriodEntry ParseSamplePeriod(const QString& text) {
    SamplePeriodEntry e;
    const double ms = platform::numbers::RoundHalfEven(1000.0 * LeadingNumberWithRadix(text));
    if (!(std::fabs(ms) <= std::numeric_limits<std::int32_t>::max())) return e;
    e.Readable = true;
    const auto whole = static_cast<std::int32_t>(ms);
    if (whole < MinSampleMs) {
        e.Ms = MinSampleMs;
        e.Note = SamplePeriodEntry::Minimum;
    } else if (whole > MaxSampleMs) {
        e.Ms = MaxSampleMs;
        e.Note = SamplePeriodEntry::Maximum;
    } else if (whole % 100 != 0) {
        e.Ms = whole / 100 * 100;
        e.Note = SamplePeriodEntry::Precision;
    } else {
        e.Ms = whole;
    }
    return e;
}

int FasterReplayInterval(int ms, bool& atLimit) {
    int n = ms / 2;
    atLimit = n == 0;
    if (atLimit) n = MinReplayMs;
    return n;
}

int SlowerReplayInterval(int ms, bool& atLimit) {
    const long long n = 2LL * ms;
    atLimit = n > MaxReplayMs;
    return atLimit ? MaxReplayMs : static_cast<int>(n);
}

int TimeBarStep(int count) {
    return count <= TimeBarSamples ? 1 : count / TimeBarSamples + 1;
}

int TimeBarMaximum(int count) {
    return (count - 1) / TimeBarStep(count);
}

int TimeBarPosition(int count, int firstVisible) {
    return firstVisible / TimeBarStep(count);
}

int VerticalBarPosition(double bottom, double min, double max, int maximum) {
    // A recording without spread has nothing to scroll: its bottom stands at the foot.
    if (!(max > min)) return maximum;
    return static_cast<int>(
        platform::numbers::RoundHalfEven((1.0 - (bottom - min) / (max - min)) * maximum));
}
