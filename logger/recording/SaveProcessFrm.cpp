#include "logger/recording/SaveProcessFrm.h"

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/MainWindowServices.h"
#include "logger/core/RunLabels.h"
#include "logger/core/SampleRing.h"
#include "logger/recording/AccessDataBase.h"
#include "logger/recording/CreatTable.h"
#include "logger/recording/MeasurementFile.h"
#include "platform/files/FileOutput.h"
#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

namespace {

constexpr int TimerIntervalMs = 100;
// A count that did not come is asked again after the poll's interval.
constexpr platform::time::Millis AskAgainMs = 100;
constexpr int BarWidth = 300;
constexpr int BarHeight = 20;
const QColor SaveBarColour(130, 179, 77);
const QColor ReadBarColour(67, 98, 188);

}  // namespace

SaveProcessFrm::SaveProcessFrm(QWidget* parent)
    : QDialog(parent),
      Caption_Label(new QLabel(this)),
      ProcessPic(new QLabel(this)),
      Timer1(new QTimer(this)) {
    setWindowTitle(LanguageText(QStringLiteral("保存..."), QStringLiteral("Save...")));
    ProcessPic->setFixedSize(BarWidth, BarHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption_Label);
    layout->addWidget(ProcessPic);
    Timer1->setInterval(TimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &SaveProcessFrm::Timer1_Timer);
    Form_Load();
}

void SaveProcessFrm::Form_Load() {
    const bool readOut = SaveProcessOperation == 1;
    Caption_Label->setText(
        readOut ? LanguageText(QStringLiteral("数据读取中..."), QStringLiteral("Data Reading..."))
                : LanguageText(QStringLiteral("数据保存中..."), QStringLiteral("Data Saving...")));
    barColour_ = readOut ? ReadBarColour : SaveBarColour;
    Timer1->start();
}

void SaveProcessFrm::Form_Unload() {
    Timer1->stop();
    surface_ = QPixmap();
}

void SaveProcessFrm::UnloadWindow() {
    if (unloaded_) return;
    unloaded_ = true;
    Form_Unload();
    done(QDialog::Accepted);
}

void SaveProcessFrm::Timer1_Timer() {
    if (ran_) return;
    ran_ = true;
    Timer1->stop();

    surface_ = QPixmap(ProcessPic->size());
    surface_.fill(Qt::white);
    filled_ = 0;

    SaveJobRunning = true;
    if (SaveProcessOperation == 0) {
        switch (SaveFormatCode) {
            case SaveDatalogText:
                SaveDataLogDataToTxt(SaveFilePath);
                break;
            case SaveDatalogAccess:
                SaveDataLogDataToExcel(SaveFilePath);
                break;
            case SaveScanText:
                SaveScanDataToTxt(SaveFilePath);
                break;
            case SaveScanAccess:
                SaveScanDataToExcel(SaveFilePath);
                break;
            case SaveDatalogCsv:
                SaveDataLogDataToCsv(SaveFilePath);
                break;
            case SaveScanCsv:
                SaveScanDataToCsv(SaveFilePath);
                break;
            default:
                break;
        }
    } else if (SaveProcessOperation == 1) {
        F_LogFastRate_ReadData();
    }
    SaveJobRunning = false;
    UnloadWindow();
}

bool SaveProcessFrm::F_Draw_ProcessPic(std::int32_t current, std::int32_t total) {
    if (total <= 0 || surface_.isNull()) return false;
    const int w = surface_.width();
    if (total == quietTotal_ && current < quietBelow_) return w > filled_;
    const int filled = std::clamp(
        static_cast<int>(std::nearbyint(static_cast<double>(w) / total * current)), 0, w);
    // The surface is never cleared, so a bar that does not grow looks the same.
    if (filled > filled_) {
        filled_ = filled;
        {
            QPainter painter(&surface_);
            painter.fillRect(0, 0, filled_, surface_.height(), barColour_);
        }
        ProcessPic->setPixmap(surface_);
        ++drawings_;
        QCoreApplication::processEvents();
    }
    // Up to here the drawn width rounds to at most filled_.
    quietTotal_ = total;
    quietBelow_ = static_cast<std::int64_t>((filled_ + 0.5) * total / w) - 1;
    return w > filled_;
}

namespace {

// A request that failed: a meter whose connection it found lost, or that is back on the bus since,
// is connected again, so that the read-out goes on through the new session.
void ReconnectIfLost() {
    if (MainWindowServices* main = MainServices()) main->ReconnectLostMeter();
}

// Without a count nothing can be read, and what it counts waits in the meter: a request without an
// answer is asked again, as often and as far apart as a poll would ask, so that a meter back
// within that time is read. -1 when none came.
std::int32_t CountThroughMisses() {
    std::int32_t count = QueryDatalogCount();
    for (int ask = 0; ask < MaxPollMisses && count < 0; ++ask) {
        ReconnectIfLost();
        platform::time::SleepMs(AskAgainMs);
        count = QueryDatalogCount();
    }
    return count;
}

}  // namespace

void SaveProcessFrm::F_LogFastRate_ReadData() {
    notConverted_ = 0;
    notReceived_ = 0;
    failedInARow_ = 0;
    gaps_.clear();
    failedBlocks_.clear();
    readFailed_ = false;
    const std::int32_t count = CountThroughMisses();
    if (count < 0) readFailed_ = true;
    readoutCount_ = count;
    readoutTotal_ = std::max(count, 0);
    meterHolds_ = count;
    ReadBlocks(readoutTotal_);
    // A failed transfer reached no meter, which keeps the readings it asked for behind the ones
    // the later blocks brought, so the blocks read from one count miss the run's last readings.
    // The meter counts again what it holds, until every block of a round came through or the
    // meter has stopped answering.
    while (!failedBlocks_.empty() && failedInARow_ <= MaxPollMisses)
        ReadWhatFailedBlocksLeft();
    for (const ReadoutGap& block : failedBlocks_)
        notReceived_ += block.missing;

    if (readFailed_) ShowLogReadError();
    if (notConverted_ > 0) ShowConvertError();
}

void SaveProcessFrm::ReadBlocks(std::int32_t readings) {
    const std::int32_t full = readings / ReadoutBlock;
    const std::int32_t rest = readings % ReadoutBlock;
    for (std::int32_t k = 0; k <= full; ++k)
        F_LogFastRate_ReadProcess(k < full ? ReadoutBlock : rest);
}

void SaveProcessFrm::ReadWhatFailedBlocksLeft() {
    const std::vector<ReadoutGap> failed = std::move(failedBlocks_);
    failedBlocks_.clear();
    std::int32_t asked = 0;
    for (const ReadoutGap& block : failed)
        asked += block.missing;
    const std::int32_t held = CountThroughMisses();
    meterHolds_ = held;
    if (held < 0) {
        // Whether the meter still holds them cannot be told; it has stopped answering.
        readFailed_ = true;
        notReceived_ += asked;
        return;
    }
    // Never more than the failed blocks asked for: each round then asks for fewer, or fails
    // throughout, and the read-out ends.
    const std::int32_t left = std::min(held, asked);
    PlaceLostReadings(failed, asked - left);
    ReadBlocks(left);
}

void SaveProcessFrm::PlaceLostReadings(const std::vector<ReadoutGap>& failed, std::int32_t lost) {
    notReceived_ += lost;
    // The meter counted them as sent though they did not come, at a time its count was not
    // known. Which of the failed blocks it counted cannot be told apart; the earliest are taken,
    // and the readings after them were taken that much later.
    for (const ReadoutGap& block : failed) {
        if (lost <= 0) break;
        const ReadoutGap gap{block.index, std::min(lost, block.missing)};
        lost -= gap.missing;
        MarkGap(gap);
    }
}

void SaveProcessFrm::SortOutFailedBlock(const ReadoutGap& block) {
    const std::int32_t before = meterHolds_;
    if (before < 0) {
        failedBlocks_.push_back(block);
        return;
    }
    // A transfer that broke on its way back leaves the meter counting the block's readings as
    // sent: they are lost here, and the readings after them were taken that much later. One that
    // reached no meter leaves its count as it was, and the readings wait for a later block.
    meterHolds_ = CountThroughMisses();
    if (meterHolds_ < 0) {
        // Whether the meter still holds them cannot be told; it has stopped answering.
        readFailed_ = true;
        notReceived_ += block.missing;
        return;
    }
    const std::int32_t lost = std::clamp(before - meterHolds_, 0, block.missing);
    if (lost > 0) {
        notReceived_ += lost;
        MarkGap({block.index, lost});
    }
    if (lost < block.missing) failedBlocks_.push_back({block.index, block.missing - lost});
}

void SaveProcessFrm::MarkGap(const ReadoutGap& gap) {
    const auto at =
        std::upper_bound(gaps_.begin(), gaps_.end(), gap.index,
                         [](std::int32_t index, const ReadoutGap& g) { return index < g.index; });
    gaps_.insert(at, gap);
}

void SaveProcessFrm::F_LogFastRate_ReadProcess(std::int32_t count) {
    if (count <= 0) return;
    // A meter that failed every request for so long is gone; each further one could wait for
    // its time-out.
    if (failedInARow_ > MaxPollMisses) {
        notReceived_ += count;
        return;
    }
    const std::int32_t before = SampleRingCount;
    const auto words = ReadDatalogWords(std::min(count, ReadoutBlock));
    const bool failed = LastVisaStatus < 0;
    readFailed_ = readFailed_ || failed;
    failedInARow_ = failed ? failedInARow_ + 1 : 0;
    if (failed) {
        ReconnectIfLost();
        SortOutFailedBlock({SampleRingCount, count});
        return;
    }
    // The meter counts what it sent as read, whether it arrived or not.
    if (meterHolds_ >= 0) meterHolds_ = std::max(meterHolds_ - count, 0);
    // A block that came short leaves the blocks behind it where they were: the read-out goes on
    // with them, and what this one missed is counted. The meter counted those as sent, so they
    // are lost where they were, and the readings after them were taken that much later.
    const auto missing = count - static_cast<std::int32_t>(words.size());
    notReceived_ += missing;
    const auto records = ConvertDatalogWords(words, notConverted_);
    AppendDatalogRecords(records);
    if (missing > 0) gaps_.push_back({SampleRingCount, missing});
    for (std::size_t i = 0; i < records.size(); ++i)
        F_Draw_ProcessPic(before + static_cast<std::int32_t>(i), readoutTotal_);
}

void SaveProcessFrm::SaveDataLogDataToTxt(const QString& path) {
    SaveTextFile(path, SaveDatalogText);
}

void SaveProcessFrm::SaveDataLogDataToExcel(const QString& path) {
    SaveDatabase(path, false);
}

void SaveProcessFrm::SaveScanDataToTxt(const QString& path) {
    SaveTextFile(path, SaveScanText);
}

void SaveProcessFrm::SaveScanDataToExcel(const QString& path) {
    SaveDatabase(path, true);
}

void SaveProcessFrm::SaveDataLogDataToCsv(const QString& path) {
    SaveTextFile(path, SaveDatalogCsv);
}

void SaveProcessFrm::SaveScanDataToCsv(const QString& path) {
    SaveTextFile(path, SaveScanCsv);
}

void SaveProcessFrm::SaveTextFile(const QString& path, std::uint8_t format) {
    const std::int32_t total = SampleRingCount;
    bool saved = false;
    try {
        saved = WriteMeasurementFile(path, format,
                                     [&](std::int32_t k) { F_Draw_ProcessPic(k, total); });
    } catch (const std::exception&) {
        saved = false;
    }
    ReportSave(saved);
}

namespace {

using platform::db::Ok;

struct ScanRowTexts {
    std::string table;
    std::string item;
    const ItemLabels* task = nullptr;
};

constexpr const char* ScanTableOfKind[] = {"AutoMeasure", "ManualMeasure", "ExternalMeasure",
                                           "TimerMeasure"};

// The texts of a scan item's rows, from its task as the run had it; false when the code names no
// scan task.
bool ScanItemTexts(std::int16_t itemCode, const RunLabels& labels, ScanRowTexts& texts) {
    texts.task = labels.Task(itemCode);
    if (!texts.task) return false;
    texts.table = ScanTableOfKind[(itemCode / 100 * 100 - ScanItemBase) / 100];
    texts.item = "Item" + std::to_string(itemCode);
    return true;
}

int WriteScanRows(const RingRecords& records, const RunLabels& labels,
                  const std::function<void(std::int32_t)>& progress) {
    std::unordered_map<std::int16_t, ScanRowTexts> items;
    std::string value;
    for (std::int32_t k = 0; k < records.Count(); ++k) {
        const SampleRecord& record = records[k];
        auto found = items.find(record.ItemCode);
        if (found == items.end()) {
            ScanRowTexts texts;
            if (!ScanItemTexts(record.ItemCode, labels, texts)) return platform::db::Error;
            found = items.emplace(record.ItemCode, std::move(texts)).first;
        }
        const ScanRowTexts& t = found->second;
        const ItemLabels& task = *t.task;
        value.clear();
        AppendSavedValue(record.Value, task.MeasFunc, value);
        const std::string verdict = SavedLimitVerdict(record, task).toStdString();
        const int status =
            InsertMeasureRow(*AccessConnection, t.table, t.item, task.Channel, task.Function,
                             task.Range, task.Resolution, record.Time, value, verdict);
        if (status != Ok) return status;
        progress(k + 1);
    }
    return Ok;
}

int WriteDataLogRows(const RingRecords& records, const RunLabels& labels,
                     const std::function<void(std::int32_t)>& progress) {
    const ItemLabels& datalog = labels.Datalog;
    std::string value;
    for (std::int32_t k = 0; k < records.Count(); ++k) {
        const SampleRecord& record = records[k];
        value.clear();
        AppendSavedValue(record.Value, datalog.MeasFunc, value);
        const int status =
            InsertDataLogTempRow(*AccessConnection, labels.DatalogItem, datalog.Channel,
                                 datalog.Function, datalog.Range, labels.Rate, record.Time, value);
        if (status != Ok) return status;
        progress(k + 1);
    }
    return MergeDataLogTemp(*AccessConnection);
}

}  // namespace

void SaveProcessFrm::SaveDatabase(const QString& path, bool scan) {
    const std::int32_t total = SampleRingCount;
    RingRecords records(scan, total);
    if (!scan && AcquisitionRunning) records.Keep();
    const RunLabels labels = RingLabels();
    const auto progress = [&](std::int32_t k) { F_Draw_ProcessPic(k, total); };

    // The file is made beside the old one and takes its place only once it is complete. The
    // database library opens it by its name.
    platform::files::ReplacingFile target(path, true);
    bool saved = false;
    try {
        if (target.open()) {
            const std::string& file = target.temporaryPath();
            int status = scan ? CreateScanDatabase(file) : CreateDataLogDatabase(file);
            if (status == Ok) status = OpenAccessConnection(file, AccessConnection);
            if (status == Ok && !scan) status = CreateDataLogStaging(AccessConnection->db);
            if (status == Ok)
                status = scan ? WriteScanRows(records, labels, progress)
                              : WriteDataLogRows(records, labels, progress);
            const int closed = CloseAccessConnection(AccessConnection);
            saved = status == Ok && closed == Ok && target.commit();
        }
    } catch (const std::exception&) {
        saved = false;
    }
    CloseAccessConnection(AccessConnection);
    ReportSave(saved);
}

void SaveProcessFrm::ReportSave(bool saved) {
    const QString title = LanguageText(QStringLiteral("保存"), QStringLiteral("Save"));
    if (saved) {
        UnloadWindow();
        platform::ui::MsgBox(LanguageText(QStringLiteral("数据保存成功！"),
                                          QStringLiteral("Save data successfully!")),
                             platform::ui::Buttons::OK, platform::ui::Icon::Information, title);
    } else {
        platform::ui::MsgBox(LanguageText(QStringLiteral("数据保存失败！"),
                                          QStringLiteral("Save data unsuccessfully!")),
                             platform::ui::Buttons::OK, platform::ui::Icon::Exclamation, title);
    }
}
