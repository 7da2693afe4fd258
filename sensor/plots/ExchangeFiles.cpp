#include "sensor/plots/ExchangeFiles.h"

#include "platform/ui/Ui.h"
#include "sensor/model/SensorProjectFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Rounded to 15 digits, magnitudes of a decade below this or from the upper bound on are written
// in exponent form.
constexpr int kFixedFromExponent = -4;
constexpr int kFixedBelowExponent = 15;
constexpr int kSignificantDigits = 15;

void appendMagnitude(std::string& out, double magnitude) {
    // d.dddddddddddddde+XX: the 15 significant digits and the decade after rounding.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                 kSignificantDigits - 1);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = text.find('e');
    std::string digits;
    digits.push_back(text[0]);
    digits.append(text.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);

    // The decade of the rounded digits decides, so a value that rounds up to 1E-04 is .0001.
    if (exponent >= kFixedFromExponent && exponent < kFixedBelowExponent) {
        if (exponent >= 0) {
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out.append(digits, 0, whole);
                out.push_back('.');
                out.append(digits, whole);
            }
        } else {
            out.push_back('.');
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    const int decade = std::abs(exponent);
    if (decade < 10) out.push_back('0');
    out += std::to_string(decade);
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// A tab ends an item as a space does, so that a table saved as tab-separated text reads as the
// one the export writes with spaces.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The line ends in a text: CR LF, a lone CR and a lone LF each end one line.
int lineEndsIn(std::string_view text) {
    int ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++ends;
    }
    return ends;
}

// Reads items from a file by the rules of list input: blanks before an item are skipped, a number
// ends at a blank, a comma or the line end, a text at a comma or the line end, and after an item
// the blanks up to and including one comma, or the line end, are consumed. It keeps count of the
// lines, so a refusal can name the line at fault.
class ListReader {
public:
    explicit ListReader(QByteArrayView bytes)
        : s_(bytes.data(), static_cast<std::size_t>(bytes.size())) {}

    bool AtEnd() const { return i_ >= s_.size(); }
    // The line the reader stands in and the line the last item began in, counted from 1.
    int Line() const { return line_; }
    int ItemLine() const { return itemLine_; }

    // The next number item's text; nothing at the end of the file.
    std::optional<std::string_view> NumberItem() {
        skipBlanks();
        if (AtEnd()) return std::nullopt;
        itemLine_ = line_;
        const std::size_t from = i_;
        while (i_ < s_.size() && !isBlank(s_[i_]) && s_[i_] != ',' && !isLineEnd(s_[i_]))
            ++i_;
        const std::string_view item = s_.substr(from, i_ - from);
        finishItem();
        return item;
    }

    std::optional<std::string> TextItem() {
        skipBlanks();
        if (AtEnd()) return std::nullopt;
        itemLine_ = line_;
        std::string item;
        if (s_[i_] == '"') {
            const std::size_t close = s_.find('"', i_ + 1);
            const std::size_t end = close == std::string_view::npos ? s_.size() : close;
            item.assign(s_.substr(i_ + 1, end - i_ - 1));
            line_ += lineEndsIn(item);
            i_ = std::min(s_.size(), end + 1);
        } else {
            const std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] != ',' && !isLineEnd(s_[i_]))
                ++i_;
            item.assign(s_.substr(from, i_ - from));
        }
        finishItem();
        return trimmed(item);
    }

    // The rest of the current line, without its surrounding blanks.
    std::optional<std::string> RestOfLine() {
        if (AtEnd()) return std::nullopt;
        itemLine_ = line_;
        const std::size_t from = i_;
        while (i_ < s_.size() && !isLineEnd(s_[i_]))
            ++i_;
        std::string rest(s_.substr(from, i_ - from));
        skipLineEnd();
        return trimmed(rest);
    }

private:
    static std::string trimmed(const std::string& text) {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return {};
        const std::size_t last = text.find_last_not_of(" \t");
        return text.substr(first, last - first + 1);
    }
    void skipBlanks() {
        while (i_ < s_.size() && isBlank(s_[i_]))
            ++i_;
    }
    void skipLineEnd() {
        const std::size_t from = i_;
        if (i_ < s_.size() && s_[i_] == '\r') ++i_;
        if (i_ < s_.size() && s_[i_] == '\n') ++i_;
        if (i_ != from) ++line_;
    }
    void finishItem() {
        skipBlanks();
        if (i_ >= s_.size()) return;
        if (s_[i_] == ',')
            ++i_;
        else if (isLineEnd(s_[i_]))
            skipLineEnd();
    }

    std::string_view s_;
    std::size_t i_ = 0;
    int line_ = 1;
    int itemLine_ = 1;
};

// A whole item that is a finite number; nothing for anything else, an empty item included.
std::optional<double> numberOf(std::string_view item) {
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    if (item.empty()) return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(item.data(), item.data() + item.size(), value);
    if (r.ec != std::errc() || r.ptr != item.data() + item.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> segmentFlag(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char c = text.front();
    if (c == 'T' || c == 't') return true;
    if (c == 'F' || c == 'f') return false;
    return std::nullopt;
}

std::optional<std::int16_t> algorithmOf(double number) {
    if (number == 0) return AlgorithmLine;
    if (number == 1) return AlgorithmLeast;
    return std::nullopt;
}

}  // namespace

void AppendPrintedNumber(std::string& out, double value) {
    if (value == 0 || std::isnan(value)) {
        out += " 0 ";
        return;
    }
    out.push_back(value < 0 ? '-' : ' ');
    appendMagnitude(out, std::fabs(value));
    out.push_back(' ');
}

QString PrintedNumberText(double value) {
    std::string s;
    AppendPrintedNumber(s, value);
    return QString::fromLatin1(s);
}

void AppendPrintZoneItem(std::string& line, std::string_view item) {
    if (!line.empty()) line.resize((line.size() / PrintZoneWidth + 1) * PrintZoneWidth, ' ');
    line += item;
}

QString ExchangeDialogFilter() {
    return LangText("CSV file(.CSV)", "CSV文件(.CSV)") + QStringLiteral(" (*.CSV *.csv);;") +
           LangText("Text file(.txt)(T)", "文本文件(.txt)(T)") + QStringLiteral(" (*.txt *.TXT)");
}

QString ApplyFilterExtension(const QString& name, int filterIndex) {
    if (name.isEmpty()) return name;
    const QString ending = platform::ui::FilterEnding(ExchangeDialogFilter(), filterIndex);
    const qsizetype nameStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    if (point < nameStart) return name + ending;
    if (name.mid(point).compare(ending, Qt::CaseInsensitive) == 0) return name;
    return name.left(point) + ending;
}

QByteArray RefPointFileText(const RefTable& table, int n, int filterIndex) {
    const bool csv = filterIndex != FilterText;
    std::string out;
    AppendPrintedNumber(out, n);
    if (csv) out += ",,,";
    out += kLineEnd;
    for (int row = 1; row <= n; ++row) {
        const RefPoint& p = table[row];
        std::string x, y, algorithm;
        AppendPrintedNumber(x, p.X);
        AppendPrintedNumber(y, p.Y);
        AppendPrintedNumber(algorithm, p.Algorithm);
        const std::string_view segment = p.SegmentPoint ? "True" : "False";
        if (csv) {
            out += x + ',' + y + ',';
            out += segment;
            out += ',' + algorithm;
        } else {
            std::string line;
            for (std::string_view item :
                 {std::string_view(x), std::string_view(y), segment, std::string_view(algorithm)})
                AppendPrintZoneItem(line, item);
            out += line;
        }
        out += kLineEnd;
    }
    return QByteArray::fromStdString(out);
}

RefPointImport ParseRefPointFile(const QByteArray& bytes, int filterIndex, double inputLimit) {
    const bool csv = filterIndex != FilterText;
    RefPointImport in;
    ListReader reader(WithoutByteOrderMark(bytes));
    const auto fail = [&in](RefPointImport::Result why, int line = 0) {
        in.result = why;
        in.line = line;
        in.table.fill(RefPoint{});
        in.count = 0;
        return in;
    };

    // The first line holds the count, in the comma-separated variant followed by three empty
    // items, and nothing more: a file of the other variant is refused here.
    const auto countItem = reader.NumberItem();
    const std::optional<double> count = countItem ? numberOf(*countItem) : std::nullopt;
    if (!count || *count < 1 || *count != std::floor(*count))
        return fail(RefPointImport::BadCount, 1);
    if (csv) {
        for (int i = 0; i < 3; ++i)
            if (!reader.TextItem() || reader.ItemLine() != 1)
                return fail(RefPointImport::BadCount, 1);
    }
    if (reader.Line() != 2) return fail(RefPointImport::BadCount, 1);
    const int n = static_cast<int>(std::min<double>(*count, MaxRefPoints));

    std::set<double> xs;
    for (int row = 1; row <= n; ++row) {
        RefPoint& p = in.table[row];
        p.Used = true;
        const auto xItem = reader.NumberItem();
        if (!xItem) return fail(RefPointImport::Incomplete);
        // A point's items stand in one line; an item missing there is that line's fault, and the
        // next line is not read in its place.
        const int line = reader.ItemLine();
        const auto refuse = [&](RefPointImport::Result why) { return fail(why, line); };
        const std::optional<double> x = numberOf(*xItem);
        if (!x) return refuse(RefPointImport::BadNumber);
        // A table takes from a file only what the point editor would take: a point beyond that
        // has no place in the model, and divided by the input scale for the meter it may be no
        // number at all.
        if (!ValueMagnitudeAccepted(*x)) return refuse(RefPointImport::OutOfRange);
        // The table holds each X once: a second point at the same X has no place in the model.
        if (!xs.insert(*x).second) return refuse(RefPointImport::RepeatedInput);
        // A point the meter cannot measure would be sent to it all the same.
        if (inputLimit >= 0 && std::fabs(*x) > inputLimit) return refuse(RefPointImport::OverLimit);
        const auto yItem = reader.NumberItem();
        if (!yItem) return fail(RefPointImport::Incomplete);
        const std::optional<double> y = numberOf(*yItem);
        if (!y || reader.ItemLine() != line) return refuse(RefPointImport::BadNumber);
        if (!ValueMagnitudeAccepted(*y)) return refuse(RefPointImport::OutOfRange);
        p.X = *x;
        p.Y = *y;
        const auto segmentText = csv ? reader.TextItem() : reader.RestOfLine();
        if (!segmentText) return fail(RefPointImport::Incomplete);
        const std::optional<bool> segment = segmentFlag(*segmentText);
        if (!segment || reader.ItemLine() != line) return refuse(RefPointImport::BadSegment);
        std::optional<std::int16_t> algorithm;
        if (csv) {
            const auto algorithmItem = reader.NumberItem();
            if (!algorithmItem) return fail(RefPointImport::Incomplete);
            const std::optional<double> number = numberOf(*algorithmItem);
            if (number && reader.ItemLine() == line) algorithm = algorithmOf(*number);
        } else {
            // The text variant reads the segment flag and the algorithm together, as the rest of
            // the line: its last character is the algorithm.
            const char last = segmentText->back();
            if (last == '0') algorithm = AlgorithmLine;
            if (last == '1') algorithm = AlgorithmLeast;
        }
        if (!algorithm) return refuse(RefPointImport::BadAlgorithm);
        p.SegmentPoint = *segment;
        p.Algorithm = *algorithm;
    }
    in.result = RefPointImport::Accepted;
    in.count = n;
    return in;
}

std::string MeasuredDataFileText(const WaveView& meas, const WaveView& value, const QString& inUnit,
                                 const QString& outUnit, int filterIndex) {
    const bool csv = filterIndex != FilterText;
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(0, value.Count)), meas.Samples.size(),
                  value.Samples.size(), static_cast<std::size_t>(std::max(0, meas.Count))});
    std::string out;
    out.reserve(64 + n * 60);
    const std::string in = inUnit.toStdString();
    const std::string outU = outUnit.toStdString();
    if (csv) {
        out += "Time(s)," + in + ',' + outU;
    } else {
        std::string header;
        for (std::string_view item :
             {std::string_view("Time(s)"), std::string_view(in), std::string_view(outU)})
            AppendPrintZoneItem(header, item);
        out += header;
    }
    out += kLineEnd;
    std::string line;
    std::string item;
    for (std::size_t i = 0; i < n; ++i) {
        const double numbers[] = {meas.Samples[i].Index * meas.Period, meas.Samples[i].Value,
                                  value.Samples[i].Value};
        if (IsMissedReading(numbers[1])) {
            // A tick whose reading never came: its time, and no reading or value.
            AppendPrintedNumber(out, numbers[0]);
            if (csv) out += ",,";
            out += kLineEnd;
            continue;
        }
        if (csv) {
            AppendPrintedNumber(out, numbers[0]);
            out.push_back(',');
            AppendPrintedNumber(out, numbers[1]);
            out.push_back(',');
            AppendPrintedNumber(out, numbers[2]);
        } else {
            line.clear();
            for (double number : numbers) {
                item.clear();
                AppendPrintedNumber(item, number);
                AppendPrintZoneItem(line, item);
            }
            out += line;
        }
        out += kLineEnd;
    }
    return out;
}
