#pragma once

// The datalog rules that follow from the meter's store of at most 2,097,151 readings a run: the
// longest end time at each rate, the largest end count, the stop modes the fast rates allow and
// the end times the settings dialog offers. They work on the dialog's working copy,
// DataLogConfigEdit. Beside them, the rates a range allows, which the dialog offers and the
// project reader holds a stored datalog to.

#include <QString>

#include <cstdint>

// The largest end count, and the longest end time in seconds at one reading a second or slower.
constexpr std::int32_t DatalogMaxCount = 2097151;

// The end-time and end-count boxes of the datalog settings dialog, as these rules fill them; the
// dialog implements it over its two editable combo boxes.
class DataLogStopBoxes {
public:
    virtual ~DataLogStopBoxes() = default;
    // DataLogEndTimeCombo
    virtual void ClearEndTimeList() = 0;
    virtual void AddEndTimeItem(const QString& text) = 0;
    virtual void SetEndTimeText(const QString& text) = 0;
    // DataLogEndCountCombo
    virtual void SetEndCountText(const QString& text) = 0;
};

QString StartModeToString(std::uint8_t startMode);
QString StopModeToString(std::uint8_t stopMode);

std::int32_t GetDatalogMaxEndTime();
// The longest end time in seconds at a rate index; that of the slow rates for any other index.
std::int32_t DatalogMaxEndTimeAt(std::int16_t rateIndex);
std::int32_t GetDatalogMaxCount();

// The rates from 1kSa/s on are read out only after the run and cannot run without an end.
bool RateAllowsInfinite(std::int16_t rateIndex);
// Milliseconds from one reading of a run to the next at a rate index (0 outside 0 to 12).
double DatalogIntervalMs(std::int16_t rateIndex);

// The high resistance ranges only allow the slow rates (one reading a second or slower).
bool IsCappedRange(std::int16_t function, std::int16_t range, std::int16_t rangeSet);
// The last rate index a range of a range family allows.
int LastAllowedRate(std::int16_t function, std::int16_t range, std::int16_t rangeSet);

// After a rate change: keeps the stop setting of the working copy within what the rate allows.
void AdjustDatalogStopSetting(DataLogStopBoxes& boxes);
// Offers the end-time presets of the working copy's rate and shows its end time.
void FillEndTimeCombo(DataLogStopBoxes& boxes);
