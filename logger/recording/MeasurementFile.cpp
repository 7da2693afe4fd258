#include "logger/recording/MeasurementFile.h"

#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "platform/files/AppendingFile.h"
#include "platform/files/FileOutput.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t PrintZone = 14;
// Lines are gathered and written in blocks of about this size, small enough to stay in the
// processors' caches between their formatting and their writing.
constexpr std::size_t WriteBlock = 256 << 10;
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

// Writes blocks of lines to a file, each copied once, by the system. A full save hands them to a
// thread of its own, so that the system's copying of one block and the disk's taking of it
// overlap the formatting of the next; making the file durable at the end then waits for little
// more than the last block.
class BlockWriter {
public:
    // replaced: the file that the full save will replace.
    BlockWriter(platform::files::FileOutput& file, bool fullSave, const QString& replaced = {})
        : file_(file), startWriteBack_(fullSave) {
        if (!fullSave) return;
        try {
            thread_ = std::thread([this, replaced = QFile::encodeName(replaced).toStdString()] {
                ReleaseCache(replaced);
                Run();
            });
        } catch (const std::system_error&) {
            // Without a thread of its own each block is written before the next is formatted.
        }
    }
    ~BlockWriter() { Finish(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Writes size bytes at data, or hands them over, in which case they stay untouched until the
    // next call returns. False once a write failed.
    bool Write(const char* data, std::size_t size) {
        if (!thread_.joinable()) {
            failed_ = failed_ || !WriteNow(data, size);
            return !failed_;
        }
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return data_ == nullptr; });
        if (failed_) return false;
        data_ = data;
        size_ = size;
        handed_.notify_one();
        return true;
    }
    // Waits until every block handed over is written; false when any failed.
    bool Finish() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            handed_.notify_one();
            thread_.join();
        }
        return !failed_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            handed_.wait(lock, [this] { return data_ != nullptr || stopping_; });
            if (data_ == nullptr) return;
            const char* data = data_;
            const std::size_t size = size_;
            const bool skip = failed_;
            lock.unlock();
            const bool written = !skip && WriteNow(data, size);
            lock.lock();
            failed_ = !written;
            data_ = nullptr;
            idle_.notify_one();
        }
    }

    // The system frees the cached pages of a file that a rename replaces within the rename, on
    // the thread that saves: they are let go here instead, while the new file is formatted. The
    // file itself stays as it is until the rename.
    static void ReleaseCache(const std::string& path) {
#ifdef __linux__
        const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (old < 0) return;
        ::posix_fadvise(old, 0, 0, POSIX_FADV_DONTNEED);
        ::close(old);
#endif
    }

    bool WriteNow(const char* data, std::size_t size) {
        if (!file_.write(data, size)) return false;
#ifdef __linux__
        if (startWriteBack_ && size > 0)
            ::sync_file_range(file_.handle(), written_, static_cast<off_t>(size),
                              SYNC_FILE_RANGE_WRITE);
#endif
        written_ += static_cast<off_t>(size);
        return true;
    }

    platform::files::FileOutput& file_;
    const bool startWriteBack_;
    off_t written_ = 0;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::condition_variable idle_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_;
};

// Gathers lines in blocks, each formatted while the one before is written.
class LineBlocks {
public:
    LineBlocks(platform::files::FileOutput& file, bool fullSave, const QString& replaced = {})
        : blocks_{std::vector<char>(WriteBlock), std::vector<char>(fullSave ? WriteBlock : 0)},
          writer_(file, fullSave, replaced) {}

    // Writes the lines of records first to last - 1, calling progress with the count of records
    // formatted after each block of them. False when a write failed.
    template <typename Progress>
    bool Write(MeasurementLines& lines, const RingRecords& records, std::int32_t first,
               std::int32_t last, const Progress& progress) {
        std::vector<char>* block = &blocks_[0];
        char* end = block->data();
        for (std::int32_t k = first; k < last;) {
            // The lines that surely fit go in without a check of their own.
            const auto room = static_cast<std::int32_t>(
                static_cast<std::size_t>(block->data() + block->size() - end) /
                MeasurementLines::MaxLineBytes);
            if (room == 0) {
                if (!writer_.Write(block->data(), static_cast<std::size_t>(end - block->data())))
                    return false;
                if (!blocks_[1].empty()) block = block == &blocks_[0] ? &blocks_[1] : &blocks_[0];
                end = block->data();
                progress(k);
                continue;
            }
            for (const SampleRecord& record : records.Run(k, std::min(last - k, room))) {
                end = lines.Write(record, end);
                ++k;
            }
        }
        if (!writer_.Write(block->data(), static_cast<std::size_t>(end - block->data())) ||
            !writer_.Finish())
            return false;
        progress(last);
        return true;
    }

private:
    // Declared before the writer, which may be writing one of them until it is gone.
    std::vector<char> blocks_[2];
    BlockWriter writer_;
};

// The lines of a datalog's full save come from two lanes: while this thread formats one piece of
// the records, a second formats the next, and the writer writes them in turn. A datalog line
// depends on nothing but its record, so each lane keeps its own line maker.
class TwoLanes {
public:
    TwoLanes(platform::files::FileOutput& file, std::uint8_t format, const RunLabels& labels,
             const QString& replaced)
        : own_(format, labels), helper_(format, labels), writer_(file, true, replaced) {
        for (auto& piece : pieces_)
            piece.bytes = std::make_unique_for_overwrite<char[]>(PieceBytes);
    }

    // Writes the lines of every record, calling progress with the count of records formatted
    // after each two pieces. False when a write failed.
    template <typename Progress>
    bool Write(const RingRecords& records, const Progress& progress) {
        const std::int32_t count = records.Count();
        const std::int32_t pieces = (count + PieceRecords - 1) / PieceRecords;
        const auto format = [&records, count](MeasurementLines& lines, std::int32_t index,
                                              Piece& piece) {
            char* end = piece.bytes.get();
            const std::int32_t last = std::min(count, (index + 1) * PieceRecords);
            for (std::int32_t k = index * PieceRecords; k < last;) {
                const auto run = records.Run(k, last - k);
                for (const SampleRecord& record : run)
                    end = lines.Write(record, end);
                k += static_cast<std::int32_t>(run.size());
            }
            piece.size = static_cast<std::size_t>(end - piece.bytes.get());
        };
        // Odd pieces go to the helper, turn about into its two rooms: one is written while the
        // other fills.
        const auto helped = [this](std::int32_t index) -> Piece& {
            return pieces_[1 + (index / 2) % 2];
        };
        std::future<void> next;
        const auto launch = [&](std::int32_t index) {
            if (index < pieces)
                next = std::async(std::launch::async | std::launch::deferred,
                                  [&, index] { format(helper_, index, helped(index)); });
        };
        launch(1);
        for (std::int32_t index = 0; index < pieces; index += 2) {
            format(own_, index, pieces_[0]);
            if (!writer_.Write(pieces_[0].bytes.get(), pieces_[0].size)) return false;
            if (index + 1 < pieces) {
                next.get();
                const Piece& piece = helped(index + 1);
                if (!writer_.Write(piece.bytes.get(), piece.size)) return false;
                launch(index + 3);
            }
            progress(std::min(count, (index + 2) * PieceRecords));
        }
        return writer_.Finish();
    }

private:
    static constexpr std::int32_t PieceRecords = 16384;
    static constexpr std::size_t PieceBytes = PieceRecords * MeasurementLines::MaxLineBytes;
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    MeasurementLines own_;
    MeasurementLines helper_;
    // This thread's room, and the helper's two.
    Piece pieces_[3];
    BlockWriter writer_;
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

QString SavedLimitVerdict(const SampleRecord& record, const ItemLabels& task) {
    return ScanLimitVerdict(record.Value, task.Limits, task.MeasFunc == FuncCAP);
}

bool IsTextSaveFormat(std::uint8_t format) {
    return format == SaveDatalogText || format == SaveScanText || format == SaveDatalogCsv ||
           format == SaveScanCsv;
}

bool IsScanSaveFormat(std::uint8_t format) {
    return format == SaveScanText || format == SaveScanAccess || format == SaveScanCsv;
}

MeasurementLines::MeasurementLines(std::uint8_t format, RunLabels labels)
    : scan_(IsScanSaveFormat(format)),
      csv_(format == SaveDatalogCsv || format == SaveScanCsv),
      labels_(std::move(labels)),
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
        out = WriteValue(record.Value, labels_.Datalog.MeasFunc, out);
        *out++ = '\r';
        *out++ = '\n';
        return out;
    }

    // A code of no task is told in volts, with no verdict.
    const ItemLabels* task = labels_.Task(record.ItemCode);
    const std::int16_t function = task ? task->MeasFunc : std::int16_t{FuncDCV};
    const QByteArray limit = task ? SavedLimitVerdict(record, *task).toLatin1() : QByteArray();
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
    for (std::int32_t k = 0; k < count_;) {
        const auto run = Run(k, count_ - k);
        copy_.insert(copy_.end(), run.begin(), run.end());
        k += static_cast<std::int32_t>(run.size());
    }
    data_ = copy_.data();
    start_ = 0;
}

bool WriteMeasurementFile(const QString& path, std::uint8_t format,
                          const std::function<void(std::int32_t)>& progress) {
    platform::files::ReplacingFile file(path);
    if (!file.open()) return false;
    const bool scan = IsScanSaveFormat(format);
    RingRecords records(scan, SampleRingCount);
    if (!scan && AcquisitionRunning) records.Keep();
    const RunLabels labels = RingLabels();
    const auto written = [&](std::int32_t count) {
        if (progress) progress(count);
    };
    if (!scan) {
        TwoLanes lanes(file, format, labels, path);
        return lanes.Write(records, written) && file.commit();
    }
    // A scan line may sound the limit alarm: its lines are made on this thread alone.
    MeasurementLines lines(format, labels);
    LineBlocks blocks(file, true, path);
    return blocks.Write(lines, records, 0, records.Count(), written) && file.commit();
}

bool AppendMeasurementFile(platform::files::AppendTarget& target, std::uint8_t format,
                           std::int64_t& saved, std::int64_t& overwritten,
                           platform::files::AppendFailure* failure) {
    const bool scan = IsScanSaveFormat(format);
    const std::int64_t stored = std::max<std::int64_t>(StoredSampleTotal, SampleRingCount);
    const std::int64_t oldest = stored - SampleRingCount;
    const std::int64_t first = std::max(saved, oldest);
    overwritten = std::max<std::int64_t>(first - saved, 0);

    // An append that fails part of the way (a full disk) is taken back, so the file still ends
    // with the last whole save and never with part of a line.
    platform::files::AppendingFile file(target);
    const auto written = [&] {
        const RingRecords records(scan, SampleRingCount);
        MeasurementLines lines(format);
        LineBlocks blocks(file, false);
        return blocks.Write(lines, records, static_cast<std::int32_t>(first - oldest),
                            static_cast<std::int32_t>(stored - oldest), [](std::int32_t) {});
    };
    if (!file.open() || !written() || !file.commit()) {
        // Taken back here, so that the failure tells what the take-back found.
        file.abandon();
        if (failure) *failure = file.failure();
        return false;
    }
    saved = stored;
    return true;
}
