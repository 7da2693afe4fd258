#include "logger/core/DataLogHead.h"

#include "logger/core/DataDefine.h"

#include <array>
#include <span>

namespace {

// Readings per second of the rates that take more than one reading a second (rate index 5 on).
constexpr int kFirstDividedRate = 5;
constexpr std::array<std::int32_t, 8> kReadingsPerSecond = {10,   50,   100,   833,
                                                            1000, 5000, 10000, 50000};

// Seconds from one reading to the next of the rates that take one reading a second or fewer.
constexpr std::array<std::int32_t, kFirstDividedRate> kSecondsPerReading = {600, 300, 60, 10, 1};

// The infinite stop is kept up to this rate; the faster runs are read out only after they end.
constexpr int kLastInfiniteRate = 8;
// One reading a second: the fastest rate of the high resistance ranges.
constexpr int kLastSlowRate = 4;

constexpr std::int32_t kEndTimePresets[] = {10,   40,    200,   400,    2000,
                                            4000, 20000, 40000, 200000, 2000000};
// How many of the presets each rate index offers.
constexpr std::array<int, SampleRateCount> kPresetCount = {10, 10, 10, 10, 10, 9, 8,
                                                           7,  5,  5,  4,  3,  2};

}  // namespace

bool RateAllowsInfinite(std::int16_t rateIndex) {
    return rateIndex <= kLastInfiniteRate;
}

QString StartModeToString(std::uint8_t startMode) {
    switch (startMode) {
        case StartAuto:
            return QStringLiteral("Auto");
        case StartExt:
            return QStringLiteral("Ext");
        case StartTimer:
            return QStringLiteral("Timer");
        default:
            return {};
    }
}

QString StopModeToString(std::uint8_t stopMode) {
    switch (stopMode) {
        case StopTime:
            return QStringLiteral("Time");
        case StopCount:
            return QStringLiteral("Count");
        case StopInfinite:
            return QStringLiteral("Infinite");
        default:
            return {};
    }
}

std::int32_t GetDatalogMaxEndTime() {
    return DatalogMaxEndTimeAt(DataLogConfigEdit.RateIndex);
}

std::int32_t DatalogMaxEndTimeAt(std::int16_t rate) {
    if (rate < kFirstDividedRate || rate >= SampleRateCount) return DatalogMaxCount;
    return DatalogMaxCount / kReadingsPerSecond[rate - kFirstDividedRate];
}

double DatalogIntervalMs(std::int16_t rate) {
    if (rate < 0 || rate >= SampleRateCount) return 0;
    if (rate < kFirstDividedRate) return 1000.0 * kSecondsPerReading[rate];
    return 1000.0 / kReadingsPerSecond[rate - kFirstDividedRate];
}

std::int32_t GetDatalogMaxCount() {
    return DatalogMaxCount;
}

bool IsCappedRange(std::int16_t function, std::int16_t range, std::int16_t rangeSet) {
    if (function != Func2WR && function != Func4WR) return false;
    // 10 Mohm and 100 Mohm in the first family, 4 Mohm and 100 Mohm in the second.
    const int firstCapped = rangeSet == 0 ? 5 : 4;
    return range == firstCapped || range == firstCapped + 1;
}

int LastAllowedRate(std::int16_t function, std::int16_t range, std::int16_t rangeSet) {
    return IsCappedRange(function, range, rangeSet) ? kLastSlowRate : SampleRateCount - 1;
}

void AdjustDatalogStopSetting(DataLogStopBoxes& boxes) {
    DataLogConfigRecord& config = DataLogConfigEdit;
    switch (config.StopMode) {
        case StopTime:
            if (config.EndTime > GetDatalogMaxEndTime()) {
                config.EndTime = GetDatalogMaxEndTime();
                boxes.SetEndTimeText(QString::number(config.EndTime));
            }
            break;
        case StopCount:
            if (config.EndCount > DatalogMaxCount) config.EndCount = DatalogMaxCount;
            break;
        case StopInfinite:
            if (!RateAllowsInfinite(config.RateIndex)) {
                config.StopMode = StopCount;
                config.EndCount = DatalogMaxCount;
                boxes.SetEndCountText(QString::number(DatalogMaxCount));
            }
            break;
        default:
            break;
    }
}

void FillEndTimeCombo(DataLogStopBoxes& boxes) {
    boxes.ClearEndTimeList();
    const int rate = DataLogConfigEdit.RateIndex;
    if (rate >= 0 && rate < SampleRateCount) {
        for (std::int32_t preset : std::span(kEndTimePresets).first(kPresetCount[rate]))
            boxes.AddEndTimeItem(QString::number(preset));
    }
    boxes.SetEndTimeText(QString::number(DataLogConfigEdit.EndTime));
}
