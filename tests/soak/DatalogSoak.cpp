// An hour of an endless datalog at 833 readings a second on the virtual clock, saved to CSV by the
// timer every minute. The meter stores at most 2,097,151 readings of a run, one fewer than the
// ring holds, so the run ends by itself after 2,517 s with the ring one short of full: the ring's
// storage stays the one allocation it started with, the saved file holds every reading the meter
// took exactly once and in order, and no reading was overwritten before it was saved.

#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/ProjectFile.h"
#include "logger/core/SampleRing.h"
#include "logger/views/MsgFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

constexpr std::int16_t kRate833 = 8;
constexpr std::int64_t kHourMs = 3600 * 1000;

// The time of a date value as the files write it.
std::string TimeOf(double date) {
    const CivilDateTime c = ToCivil(date);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

class DatalogSoak : public runfixtures::RunWindowTest {
protected:
    // 100 ms pass: the poll ticks while it runs, and the timed-save timer fires as its interval
    // passes on the virtual clock.
    void TickWithTimedSaving() {
        if (window->USBReadTime->isActive())
            Tick();
        else
            testenv::Clock().advance(100);
        if (!window->TimerSaveTimer->isActive()) return;
        if (testenv::Clock().now() >= saveDue) {
            window->TimerSaveTimer_Timer();
            ++saves;
            saveDue = testenv::Clock().now() + window->TimerSaveTimer->interval();
        }
    }

    platform::time::Millis saveDue = 0;
    int saves = 0;
};

TEST_F(DatalogSoak, AnHourAt833ReadingsASecondSavedEveryMinuteKeepsEveryReadingOnce) {
    Datalog(kRate833, StopInfinite, 0);
    DataLogSave = {FlagTrue, 60};
    SetSaveTimerFromConfig(DataLogSave);
    const QString path = testenv::TempFolder() + "/soak.csv";
    ChooseTimedFile(path, 2);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    ASSERT_TRUE(window->TimerSaveTimer->isActive());
    saveDue = testenv::Clock().now() + window->TimerSaveTimer->interval();
    const SampleRecord* const storage = SampleRing.data();
    const std::size_t capacity = SampleRing.capacity();

    testenv::Ui().expectBox("Data have been saved!");
    const platform::time::Millis end = testenv::Clock().now() + kHourMs;
    while (testenv::Clock().now() < end) {
        TickWithTimedSaving();
        ASSERT_EQ(SampleRing.data(), storage);
        ASSERT_EQ(SampleRing.capacity(), capacity);
    }
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    // One save a minute while the run lasted (the first after its first minute's countdown).
    EXPECT_GE(saves, 40);

    platform::meter::SimDatalog& datalog = runs->datalog();
    EXPECT_EQ(datalog.taken(), DatalogMaxCount);
    EXPECT_EQ(datalog.unread(), 0);
    ASSERT_EQ(SampleRingCount, DatalogMaxCount);
    EXPECT_FALSE(MsgFrm::DefaultInstance()->Text().contains("overwritten"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::int32_t k = 0;
    while (!file.atEnd()) {
        const std::string line = file.readLine().toStdString();
        ASSERT_LT(k, SampleRingCount) << "more lines than readings";
        const SampleRecord& record = DatalogRecord(k);
        ASSERT_EQ(record.Value, DatalogValue(k)) << k;
        ASSERT_EQ(line, "Item101," + TimeOf(record.Time) + "," +
                            ReadingText(record.Value, FuncDCV).toStdString() + "\r\n")
            << k;
        ++k;
    }
    EXPECT_EQ(k, SampleRingCount);
}

}  // namespace
