#include "logger/recording/MeasurementFile.h"

#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr std::size_t PrintZone = 14;
// Lines are gathered and written in blocks of about this size.
constexpr std::size_t WriteBlock = 4 << 20;
constexpr std::int16_t CapacitanceFunction = FuncCAP;
constexpr double CapacitanceLimitScale = 0.000001;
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

bool WriteAll(QFileDevice& file, std::string& block) {
    const bool written = file.write(block.data(), static_cast<qint64>(block.size())) ==
                         static_cast<qint64>(block.size());
    block.clear();
    return written;
}

}  // namespace

void AppendSavedValue(float value, std::int16_t function, std::string& out) {
    if (value < OverRangeThreshold) {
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
    float limitValue = record.Value;
    if (function == CapacitanceFunction)
        limitValue = static_cast<float>(record.Value * CapacitanceLimitScale);
    return LimitCheck(limitValue, record.ItemCode);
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
      itemTexts_(KeptItemCodes) {}

void MeasurementLines::Append(const SampleRecord& record, std::string& out) {
    const std::size_t lineStart = out.size();
    const char* const separator = csv_ ? "," : nullptr;
    const auto next = [&] {
        if (csv_)
            out += separator;
        else
            PadToZone(out, lineStart);
    };

    AppendItem(record.ItemCode, out);
    next();
    AppendTime(record.Time, out);
    next();
    if (!scan_) {
        AppendSavedValue(record.Value, datalogFunction_, out);
        out += "\r\n";
        return;
    }

    const std::int16_t function = GetTaskRecord(record.ItemCode).MeasFunc;
    const QString limit = SavedLimitVerdict(record, function);
    AppendSavedValue(record.Value, function, out);
    const bool overRange = record.Value < OverRangeThreshold;
    if (csv_) {
        if (overRange || !limit.isEmpty()) {
            out += ",'";
            out += limit.toStdString();
        }
    } else {
        PadToZone(out, lineStart);
        out += limit.toStdString();
    }
    out += "\r\n";
}

void MeasurementLines::AppendItem(std::int16_t itemCode, std::string& out) {
    if (itemCode < 0 || static_cast<std::size_t>(itemCode) >= itemTexts_.size()) {
        out += ItemText(itemCode);
        return;
    }
    std::string& text = itemTexts_[static_cast<std::size_t>(itemCode)];
    if (text.empty()) text = ItemText(itemCode);
    out += text;
}

void MeasurementLines::AppendTime(double time, std::string& out) {
    // Readings come many to a second, so most lines repeat the time of the line before.
    if (time != lastTime_) {
        lastTime_ = time;
        lastTimeText_.clear();
        AppendSavedTime(time, true, lastTimeText_);
    }
    out += lastTimeText_;
}

void MeasurementLines::PadToZone(std::string& out, std::size_t lineStart) {
    const std::size_t column = out.size() - lineStart;
    out.append(PrintZone - column % PrintZone, ' ');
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
    std::string block;
    block.reserve(WriteBlock + 256);
    for (std::int32_t k = 0; k < records.Count(); ++k) {
        lines.Append(records[k], block);
        if (block.size() >= WriteBlock && !WriteAll(file, block)) return false;
        if (progress) progress(k + 1);
    }
    if (!block.empty() && !WriteAll(file, block)) return false;
    return file.commit();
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
    const RingRecords records(scan, SampleRingCount);
    MeasurementLines lines(format);
    std::string block;
    for (std::int64_t t = first; t < stored; ++t) {
        lines.Append(records[static_cast<std::int32_t>(t - oldest)], block);
        if (block.size() >= WriteBlock && !WriteAll(file, block)) return false;
    }
    if (!block.empty() && !WriteAll(file, block)) return false;
    if (!file.flush()) return false;
    file.close();
    if (file.error() != QFileDevice::NoError) return false;
    saved = stored;
    return true;
}
