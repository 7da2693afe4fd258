#pragma once

// The measurement text and CSV files: one line per reading of the ring, in the datalog or the scan
// layout, written whole by a save job or appended by timed saving. Lines are the same bytes
// whichever writer makes them, and the same on every system: numbers always with ".", dates as
// "yyyy-MM-dd hh:mm:ss" (the date alone at midnight), text in UTF-8, lines ending in CR LF.

#include "logger/core/DataDefine.h"
#include "logger/core/RunLabels.h"
#include "platform/files/AppendingFile.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The text and CSV formats of SaveFormat.
bool IsTextSaveFormat(std::uint8_t format);
bool IsScanSaveFormat(std::uint8_t format);

// The value text of a reading in every saved file: "Over Range" below the threshold (never
// "OPEN"), else the seven-decimal number and the function's unit.
void AppendSavedValue(float value, std::int16_t function, std::string& out);
// The time stamp "yyyy-MM-dd hh:mm:ss"; with dateAloneAtMidnight, 00:00:00 leaves the date alone.
void AppendSavedTime(double time, bool dateAloneAtMidnight, std::string& out);
// The limit verdict of a scan reading against its task's limits: a capacitance task's limits are
// in farads and its readings in microfarads.
QString SavedLimitVerdict(const SampleRecord& record, const ItemLabels& task);

// Formats the lines of one text or CSV format, remembering what repeats from line to line. The
// unit and limits of a reading are those of labels, by default those of the ring's readings.
class MeasurementLines {
public:
    // The longest line there can be.
    static constexpr std::size_t MaxLineBytes = 256;

    explicit MeasurementLines(std::uint8_t format, RunLabels labels = RingLabels());
    // Writes the line of a record at out, which has room for MaxLineBytes; returns its end.
    char* Write(const SampleRecord& record, char* out);
    void Append(const SampleRecord& record, std::string& out);

private:
    char* WriteItem(std::int16_t itemCode, char* out);
    char* WriteTime(double time, char* out);
    char* WriteValue(float value, std::int16_t function, char* out);
    // Blanks up to the next print zone; an item that fills its zone gets a whole empty one.
    static char* PadToZone(char* out, const char* lineStart);

    bool scan_;
    bool csv_;
    RunLabels labels_;
    double lastTime_ = -1;
    // The time text of the line before; copied whole, only its length counts.
    static constexpr std::size_t TimeTextRoom = 32;
    char lastTimeText_[TimeTextRoom] = {};
    std::size_t lastTimeLength_ = 0;
    // Short texts kept in fixed rooms and copied whole, only their length counts: a library copy
    // per field would cost more than the field.
    struct ShortText {
        char text[16] = {};
        std::size_t length = 0;
    };
    std::vector<ShortText> itemTexts_;
    std::vector<ShortText> unitTexts_;
};

// The first count records of the ring in file order: the k-th oldest first for a datalog, slot k
// for a scan.
class RingRecords {
public:
    RingRecords(bool scan, std::int32_t count);
    // Copies the records, so that a datalog run going on may overwrite the ring while a save that
    // lets the poll run writes what the ring held when it began.
    void Keep();
    std::int32_t Count() const { return count_; }
    const SampleRecord& operator[](std::int32_t k) const {
        const std::int64_t slot = start_ + k;
        return data_[slot < size_ ? slot : slot - size_];
    }
    // Records k, k + 1, ... that lie one after the other in memory, at most count of them.
    std::span<const SampleRecord> Run(std::int32_t k, std::int32_t count) const {
        const std::int64_t slot = start_ + k < size_ ? start_ + k : start_ + k - size_;
        return {data_ + slot,
                static_cast<std::size_t>(std::min<std::int64_t>(count, size_ - slot))};
    }

private:
    std::vector<SampleRecord> copy_;
    const SampleRecord* data_;
    std::int64_t size_;
    std::int64_t start_;
    std::int32_t count_;
};

// Writes every record of the ring to a new file at path in format, replacing a file there only
// once the whole file is written and on the disk, and calls progress with the count of records
// written after each block of lines. False when it failed; whatever was at path is then as it was.
bool WriteMeasurementFile(const QString& path, std::uint8_t format,
                          const std::function<void(std::int32_t)>& progress);

// Appends to the held file of a run the records stored since saved, a count of every record of
// the run stored so far; saved becomes that count. Records that the ring has overwritten since
// are skipped and counted in overwritten. A line an earlier append left torn is cut away first.
// False, with saved unchanged, when the file could not be written (it then ends in its last whole
// line) or is no longer the file the run has been appending to; failure (when given) then says
// why.
bool AppendMeasurementFile(platform::files::AppendTarget& file, std::uint8_t format,
                           std::int64_t& saved, std::int64_t& overwritten,
                           platform::files::AppendFailure* failure = nullptr);
