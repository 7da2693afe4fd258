#include "logger/recording/MeasurementFile.h"

#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t PrintZone = 14;
// Lines are gathered and written in blocks of about this size, small enough to stay in the
// processor's cache between two writes.
constexpr std::size_t WriteBlock = 128 << 10;
// Item codes whose texts are kept: the datalog item and every scan task.
constexpr std::size_t KeptItemCodes = 600;

void AppendNumber(int value, int width, std::string& out) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(width - (end - digits), 0)), '0');
    out.append(digits, end);
}

std::string ItemText(std::int16_t itemCode) {
    std::string text = "Item";
    char digits[8];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, itemCode).ptr);
    return text;
}

// A value that is no number is no reading either.
bool IsOverRange(float value) {
    return !std::isfinite(value) || value < OverRangeThreshold;
}

const std::array<std::string, MeasFunctionCount>& UnitTexts() {
    static const auto units = [] {
        std::array<std::string, MeasFunctionCount> texts;
        for (int function = 0; function < MeasFunctionCount; ++function)
            texts[static_cast<std::size_t>(function)] =
                ReadingUnit(static_cast<std::int16_t>(function)).toStdString();
        return texts;
    }();
    return units;
}

// Lines gathered in one block and written when it is full.
class LineBlock {
public:
    explicit LineBlock(QFileDevice& file)
        : file_(file), bytes_(WriteBlock + MeasurementLines::MaxLineBytes), end_(bytes_.data()) {}
    bool Add(MeasurementLines& lines, const SampleRecord& record) {
        end_ = lines.Write(record, end_);
        return static_cast<std::size_t>(end_ - bytes_.data()) < WriteBlock || Flush();
    }
    bool Flush() {
        const auto size = static_cast<qint64>(end_ - bytes_.data());
        end_ = bytes_.data();
        return size == 0 || file_.write(bytes_.data(), size) == size;
    }

private:
    QFileDevice& file_;
    std::vector<char> bytes_;
    char* end_;
};

}  // namespace

void AppendSavedValue(float value, std::int16_t function, std::string& out) {
    if (IsOverRange(value)) {
        out += "Over Range";
        return;
    }
    char number[ReadingNumberSize];
    out.append(number, ReadingNumber(value, number));
    if (function >= 0 && function < MeasFunctionCount)
        out += UnitTexts()[static_cast<std::size_t>(function)];
}

void AppendSavedTime(double time, bool dateAloneAtMidnight, std::string& out) {
    const CivilDateTime c = ToCivil(time);
    AppendNumber(c.year, 4, out);
    out += '-';
    AppendNumber(c.month, 2, out);
    out += '-';
    AppendNumber(c.day, 2, out);
    if (dateAloneAtMidnight && c.hour == 0 && c.minute == 0 && c.second == 0) return;
    out += ' ';
    AppendNumber(c.hour, 2, out);
    out += ':';
    AppendNumber(c.minute, 2, out);
    out += ':';
    AppendNumber(c.second, 2, out);
}

QString SavedLimitVerdict(const SampleRecord& record, std::int16_t function) {
    return ScanLimitCheck(record.Value, record.ItemCode, function == FuncCAP);
}

bool IsTextSaveFormat(std::uint8_t format) {
    return format == SaveDatalogText || format == SaveScanText || format == SaveDatalogCsv ||
           format == SaveScanCsv;
}

bool IsScanSaveFormat(std::uint8_t format) {
    return format == SaveScanText || format == SaveScanAccess || format == SaveScanCsv;
}

MeasurementLines::MeasurementLines(std::uint8_t format)
    : scan_(IsScanSaveFormat(format)),
      csv_(format == SaveDatalogCsv || format == SaveScanCsv),
      datalogFunction_(DataLogConfig.MeasFunc),
      itemTexts_(KeptItemCodes),
      unitTexts_(MeasFunctionCount) {
    for (std::size_t f = 0; f < unitTexts_.size(); ++f) {
        const std::string& unit = UnitTexts()[f];
        unitTexts_[f].length = std::min(unit.size(), sizeof unitTexts_[f].text);
        std::copy_n(unit.begin(), unitTexts_[f].length, unitTexts_[f].text);
    }
}

void MeasurementLines::Append(const SampleRecord& record, std::string& out) {
    const std::size_t size = out.size();
    out.resize(size + MaxLineBytes);
    char* end = Write(record, out.data() + size);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

char* MeasurementLines::Write(const SampleRecord& record, char* out) {
    const char* const lineStart = out;
    const auto next = [&](char* at) {
        if (!csv_) return PadToZone(at, lineStart);
        *at = ',';
        return at + 1;
    };

    out = next(WriteItem(record.ItemCode, out));
    out = next(WriteTime(record.Time, out));
    if (!scan_) {
        out = WriteValue(record.Value, datalogFunction_, out);
        *out++ = '\r';
        *out++ = '\n';
        return out;
    }

    const std::int16_t function = GetTaskRecord(record.ItemCode).MeasFunc;
    const QByteArray limit = SavedLimitVerdict(record, function).toLatin1();
    out = WriteValue(record.Value, function, out);
    const bool overRange = IsOverRange(record.Value);
    if (csv_) {
        if (overRange || !limit.isEmpty()) {
            *out++ = ',';
            *out++ = '\'';
            out = std::copy(limit.begin(), limit.end(), out);
        }
    } else {
        out = PadToZone(out, lineStart);
        out = std::copy(limit.begin(), limit.end(), out);
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

char* MeasurementLines::WriteItem(std::int16_t itemCode, char* out) {
    if (itemCode < 0 || static_cast<std::size_t>(itemCode) >= itemTexts_.size()) {
        const std::string text = ItemText(itemCode);
        return std::copy(text.begin(), text.end(), out);
    }
    ShortText& item = itemTexts_[static_cast<std::size_t>(itemCode)];
    if (item.length == 0) {
        const std::string text = ItemText(itemCode);
        item.length = std::min(text.size(), sizeof item.text);
        std::copy_n(text.begin(), item.length, item.text);
    }
    std::memcpy(out, item.text, sizeof item.text);
    return out + item.length;
}

char* MeasurementLines::WriteTime(double time, char* out) {
    // Readings come many to a second, so most lines repeat the time of the line before.
    if (time != lastTime_) {
        lastTime_ = time;
        std::string text;
        AppendSavedTime(time, true, text);
        lastTimeLength_ = std::min(text.size(), TimeTextRoom);
        std::copy_n(text.begin(), lastTimeLength_, lastTimeText_);
    }
    std::memcpy(out, lastTimeText_, TimeTextRoom);
    return out + lastTimeLength_;
}

char* MeasurementLines::WriteValue(float value, std::int16_t function, char* out) {
    // Over range is told before the reading text, which would say "OPEN" for some functions.
    if (IsOverRange(value)) {
        static constexpr std::string_view OverRange = "Over Range";
        return std::copy(OverRange.begin(), OverRange.end(), out);
    }
    out = ReadingNumber(value, out);
    if (function < 0 || function >= MeasFunctionCount) return out;
    const ShortText& unit = unitTexts_[static_cast<std::size_t>(function)];
    std::memcpy(out, unit.text, sizeof unit.text);
    return out + unit.length;
}

char* MeasurementLines::PadToZone(char* out, const char* lineStart) {
    const auto column = static_cast<std::size_t>(out - lineStart);
    const std::size_t blanks = PrintZone - column % PrintZone;
    return std::fill_n(out, blanks, ' ');
}

RingRecords::RingRecords(bool scan, std::int32_t count)
    : data_(SampleRing.data()),
      size_(std::max<std::int64_t>(SampleRingSize, 1)),
      start_(scan ? 0 : SampleRingStart),
      count_(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(SampleRing.size()))) {}

void RingRecords::Keep() {
    copy_.reserve(static_cast<std::size_t>(count_));
    for (std::int32_t k = 0; k < count_; ++k)
        copy_.push_back((*this)[k]);
    data_ = copy_.data();
    start_ = 0;
}

bool WriteMeasurementFile(const QString& path, std::uint8_t format,
                          const std::function<void(std::int32_t)>& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const bool scan = IsScanSaveFormat(format);
    RingRecords records(scan, SampleRingCount);
    if (!scan && AcquisitionRunning) records.Keep();
    MeasurementLines lines(format);
    LineBlock block(file);
    for (std::int32_t k = 0; k < records.Count(); ++k) {
        if (!block.Add(lines, records[k])) return false;
        if (progress) progress(k + 1);
    }
    return block.Flush() && file.commit();
}

bool AppendMeasurementFile(const QString& path, std::uint8_t format, std::int64_t& saved,
                           std::int64_t& overwritten) {
    const bool scan = IsScanSaveFormat(format);
    const std::int64_t stored = std::max<std::int64_t>(StoredSampleTotal, SampleRingCount);
    const std::int64_t oldest = stored - SampleRingCount;
    const std::int64_t first = std::max(saved, oldest);
    overwritten = std::max<std::int64_t>(first - saved, 0);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // An append that fails part of the way (a full disk) is taken back, so the file still ends
    // with the last whole save and never with part of a line.
    const qint64 before = file.size();
    const auto takeBack = [&] {
        file.close();
        QFile::resize(path, before);
        return false;
    };
    const RingRecords records(scan, SampleRingCount);
    MeasurementLines lines(format);
    LineBlock block(file);
    for (std::int64_t t = first; t < stored; ++t)
        if (!block.Add(lines, records[static_cast<std::int32_t>(t - oldest)])) return takeBack();
    if (!block.Flush() || !file.flush()) return takeBack();
    file.close();
    if (file.error() != QFileDevice::NoError) return takeBack();
    saved = stored;
    return true;
}
