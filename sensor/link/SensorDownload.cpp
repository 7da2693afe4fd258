/*
 * Turns a project slot's sensor definition into the little-endian byte records the meter takes,
 * and orders them into vendor requests by model. MakeDownloadSource and MakeStdSensorBlock first
 * copy the slot into plain records. The header, point and standard-block images are then built
 * from those records, each by a Writer over a zeroed buffer of fixed size. SensorDownloadRequests
 * joins the images per model and adds the store and start requests; nothing here sends.
 */
#include "sensor/link/SensorDownload.h"

#include "sensor/model/StringFunction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

// Vendor request numbers; every request list ends with 29 and then 30, both carrying no data.
constexpr std::uint8_t kHeaderRequest = 27;
constexpr std::uint8_t kPointsRequest = 28;
constexpr std::uint8_t kStoreRequest = 29;
constexpr std::uint8_t kStartRequest = 30;
// Marks a thermocouple in the header's flag byte, whose type field then says DCV.
constexpr std::uint8_t kThermocoupleFlag = 0xFF;
// A standard sensor sends its first two table rows, whatever else the table holds.
constexpr int kStdSensorPoints = 2;

// Writes little-endian values at absolute offsets into a buffer zeroed to its full size, so any
// byte not written goes out as 0; each offset plus the value's width must stay within that size.
class Writer {
public:
    explicit Writer(std::size_t size) : bytes_(size, 0) {}
    void u8(std::size_t at, std::uint8_t v) { bytes_[at] = v; }
    void u16(std::size_t at, std::uint16_t v) {
        for (int i = 0; i < 2; ++i)
            bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void i32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }
    void f32(std::size_t at, float v) { u32(at, std::bit_cast<std::uint32_t>(v)); }
    // Low word first, then high, so the eight bytes come out little-endian like the other values.
    void f64(std::size_t at, double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        u32(at, static_cast<std::uint32_t>(bits));
        u32(at + 4, static_cast<std::uint32_t>(bits >> 32));
    }
    template <std::size_t N>
    void field(std::size_t at, const std::array<std::uint8_t, N>& codes) {
        std::copy(codes.begin(), codes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Single-byte codes of a text, ending in a 0 byte: a text of the field's size or longer keeps
// one byte fewer, so the meter always finds the end.
template <std::size_t N>
std::array<std::uint8_t, N> codes(const QString& text) {
    // Starting zeroed is what puts the 0 byte after the text: with N of 16, "25℃" becomes '2',
    // '5', 'C' and thirteen zeros.
    std::array<std::uint8_t, N> out{};
    const int count = std::min<int>(static_cast<int>(text.size()), static_cast<int>(N) - 1);
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(i).unicode();
        // The degree-Celsius sign becomes C, a Latin-1 character keeps its code, and anything else
        // becomes a question mark.
        out[i] = c == u'\u2103' ? std::uint8_t('C')
                 : c <= 0xFF    ? static_cast<std::uint8_t>(c)
                                : std::uint8_t('?');
    }
    return out;
}

}  // namespace

DownloadSource MakeDownloadSource(int slot) {
    const SensorProj& proj = g_SensorProj[slot];
    const RefTable& table = g_RefPoints[slot];
    DownloadSource s;
    s.NameCodes = codes<20>(proj.Name);
    s.UnitCodes = codes<16>(proj.OutUnit);
    s.TypeCode = proj.TypeCode;
    s.Count = proj.StdSensor ? kStdSensorPoints : LastRefPointIndex(table);
    // An InScale of 0 counts as 1 and leaves the input as it is; with 1000, an X of 2000 goes out
    // as 2.
    const double scale = proj.InScale != 0 ? static_cast<double>(proj.InScale) : 1.0;
    // Rows start at 1, and each row adds one point and one code, so Points and Codes both end up
    // Count long.
    for (int row = 1; row <= s.Count; ++row) {
        const RefPoint& p = table[row];
        s.Points.push_back({p.X / scale, p.Y});
        CurveCode code{};
        code.Algorithm = p.Algorithm == AlgorithmLeast ? 1 : 0;
        code.Segment = p.SegmentPoint ? 1 : 0;
        s.Codes.push_back(code);
    }
    return s;
}

// Counted from 1: when only the third point holds an infinity or NaN, the result is 3.
int FirstUnsendablePoint(const DownloadSource& s) {
    for (std::size_t i = 0; i < s.Points.size(); ++i)
        if (!std::isfinite(s.Points[i].X) || !std::isfinite(s.Points[i].Y))
            return static_cast<int>(i) + 1;
    return 0;
}

StdSensorBlock MakeStdSensorBlock(const SensorProj& proj) {
    StdSensorBlock b;
    b.NameBytes = proj.NameBytes;
    b.UnitBytes = proj.UnitBytes;
    b.StdKind = proj.StdKind;
    b.RtdAlpha = proj.RtdAlpha;
    b.ThermistorOhms = proj.ThermistorOhms;
    b.RtdR0 = proj.RtdR0;
    b.TcType = proj.TcType;
    return b;
}

Bytes SensorDownloadHeader(const DownloadSource& s, bool withFlag) {
    // A thermocouple goes out with the DCV type; only the flag byte, when there is one, tells the
    // meter otherwise.
    const bool thermocouple = s.TypeCode == SensorThermocouple;
    const std::int32_t type = thermocouple ? SensorDCV : s.TypeCode;
    Writer w(SensorHeaderSize);
    w.field(0, s.NameCodes);
    w.i32(20, type);
    // With the flag, the unit moves to 25..40 and the count to 44..47, one byte later than the
    // 24..39 and 40..43 used without it; the name at 0..19 and the type at 20..23 stay where they
    // are.
    if (withFlag) {
        w.u8(24, thermocouple ? kThermocoupleFlag : 0);
        w.field(25, s.UnitCodes);
        w.i32(44, s.Count);
    } else {
        w.field(24, s.UnitCodes);
        w.i32(40, s.Count);
    }
    return w.take();
}

Bytes DownloadPoints(const DownloadSource& s) {
    // Each point takes 20 bytes: X at 0, Y at 8, the algorithm byte at 16, the segment byte at 17,
    // and two zero bytes; three points make 60 bytes.
    Writer w(DownloadPointSize * static_cast<std::size_t>(s.Count));
    for (int i = 0; i < s.Count; ++i) {
        const std::size_t at = DownloadPointSize * static_cast<std::size_t>(i);
        w.f64(at, s.Points[i].X);
        w.f64(at + 8, s.Points[i].Y);
        w.u8(at + 16, s.Codes[i].Algorithm == 1 ? 1 : 0);
        w.u8(at + 17, s.Codes[i].Segment != 0 ? 1 : 0);
    }
    return w.take();
}

Bytes StdSensorBlockImage(const StdSensorBlock& b) {
    Writer w(StdSensorBlockSize);
    w.field(0, b.NameBytes);
    w.field(20, b.UnitBytes);
    w.u8(36, b.StdKind);
    w.u8(37, b.RtdAlpha);
    // Only the low 16 bits of ThermistorOhms are kept.
    w.u16(38, static_cast<std::uint16_t>(b.ThermistorOhms));
    w.f32(40, b.RtdR0);
    w.u8(44, b.TcType);
    return w.take();
}

std::vector<DownloadRequest> SensorDownloadRequests(std::int16_t model, bool stdSensor,
                                                    const DownloadSource& source,
                                                    const StdSensorBlock& block) {
    std::vector<DownloadRequest> requests;
    // The QT7768 takes the definition in one request: a standard sensor as 28, with the block and
    // then the header (96 bytes); a curve as 27, with the header and then the points (48 bytes
    // plus 20 per point). Other models get the header as 27, flagged only for the QT7758, and the
    // points as 28.
    if (model == ModelQT7768) {
        Bytes header = SensorDownloadHeader(source, true);
        if (stdSensor) {
            Bytes data = StdSensorBlockImage(block);
            data.insert(data.end(), header.begin(), header.end());
            requests.push_back({kPointsRequest, std::move(data)});
        } else {
            const Bytes points = DownloadPoints(source);
            header.insert(header.end(), points.begin(), points.end());
            requests.push_back({kHeaderRequest, std::move(header)});
        }
    } else {
        requests.push_back({kHeaderRequest, SensorDownloadHeader(source, model == ModelQT7758)});
        requests.push_back({kPointsRequest, DownloadPoints(source)});
    }
    requests.push_back({kStoreRequest, {}});
    requests.push_back({kStartRequest, {}});
    return requests;
}

QString DownloadTypeText(const SensorProj& p) {
    // A standard sensor's text follows its kind: a thermocouple shows DCV, as the header sends it,
    // and a kind not listed shows nothing.
    if (p.StdSensor) {
        switch (p.StdKind) {
            case StdKindTC:
                return QStringLiteral("DCV");
            case StdKindRTD:
                return p.TypeCode == Sensor2WR ? QStringLiteral("2WR") : QStringLiteral("4WR");
            case StdKindTherm:
                return QStringLiteral("2WR");
            default:
                return {};
        }
    }
    static const char* const kTypeTexts[] = {"DCV",  "ACV",   "DCI",   "ACI",       "2WR", "4WR",
                                             "Cont", "Diode", "Ratio", "Frequency", "TC"};
    // TypeCode indexes the eleven texts from 0; anything outside that range shows None.
    if (p.TypeCode >= 0 && p.TypeCode < static_cast<std::int32_t>(std::size(kTypeTexts)))
        return QLatin1String(kTypeTexts[p.TypeCode]);
    return QStringLiteral("None");
}

QString DownloadLengthText(const SensorProj& p, int points) {
    // A standard sensor has no length of its own; a curve shows its point count in the ##0
    // pattern.
    return p.StdSensor ? QStringLiteral("NONE") : FormatPattern(points, "##0");
}
