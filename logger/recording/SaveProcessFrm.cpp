#include "logger/recording/SaveProcessFrm.h"

#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/MainModule.h"
#include "logger/core/SampleRing.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TimerIntervalMs = 100;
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
    setWindowTitle(QStringLiteral("Save..."));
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
    UnloadWindow();
}

bool SaveProcessFrm::F_Draw_ProcessPic(std::int32_t current, std::int32_t total) {
    if (total <= 0 || surface_.isNull()) return false;
    const int w = surface_.width();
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
    return w > filled;
}

void SaveProcessFrm::F_LogFastRate_ReadData() {
    notConverted_ = 0;
    readFailed_ = false;
    readoutEnded_ = false;
    // The meter holds no more than the ring. Without a count nothing can be read, and the user
    // must hear that the run's readings did not come.
    const std::int32_t count = QueryDatalogCount();
    if (count < 0) readFailed_ = true;
    readoutTotal_ = std::clamp(count, 0, SampleRingCapacity);
    const std::int32_t full = readoutTotal_ / ReadoutBlock;
    const std::int32_t rest = readoutTotal_ % ReadoutBlock;
    for (std::int32_t k = 0; k <= full && !readoutEnded_; ++k)
        F_LogFastRate_ReadProcess(k < full ? ReadoutBlock : rest);

    if (readFailed_) ShowLogReadError();
    if (notConverted_ > 0) ShowConvertError();
}

void SaveProcessFrm::F_LogFastRate_ReadProcess(std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t before = SampleRingCount;
    const auto words = ReadDatalogWords(std::min(count, ReadoutBlock));
    if (LastVisaStatus < 0) readFailed_ = true;
    // A block that came short or failed has nothing behind it.
    if (static_cast<std::int32_t>(words.size()) < count) readoutEnded_ = true;
    const auto records = ConvertDatalogWords(words, notConverted_);
    AppendDatalogRecords(records);
    for (std::size_t i = 0; i < records.size(); ++i)
        F_Draw_ProcessPic(before + static_cast<std::int32_t>(i), readoutTotal_);
}

void SaveProcessFrm::SaveDataLogDataToTxt(const QString&) {}

void SaveProcessFrm::SaveDataLogDataToExcel(const QString&) {}

void SaveProcessFrm::SaveScanDataToTxt(const QString&) {}

void SaveProcessFrm::SaveScanDataToExcel(const QString&) {}

void SaveProcessFrm::SaveDataLogDataToCsv(const QString&) {}

void SaveProcessFrm::SaveScanDataToCsv(const QString&) {}
