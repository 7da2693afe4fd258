/*
 * Unit tests for the pure acquisition helpers declared in Measurement.h, with no bus or window
 * involved. The helpers cover several jobs: mapping a sensor type to its function command and
 * measure query, and recognising the meter's invalid sentinels before scaling. Others parse a
 * reply's leading number, grow a WaveView's sample buffer and move its visible window as samples
 * are appended, and keep the value extents. The rest parse and filter the sample period text, step
 * the replay speed and map positions onto the time and vertical bars. Each helper is checked
 * against a table of inputs and expected outputs.
 */
#include "sensor/link/Measurement.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

TEST(Measurement, EachSensorTypeHasItsFunctionCommandAndQuery) {
    struct Case {
        std::int32_t type;
        const char* func;
        const char* query;
    };
    // A thermocouple reads DC volts, and unknown codes such as -1 or 42 fall back to DC volts.
    const Case cases[] = {
        {SensorDCV, ":FUNCtion:VOLTage:DC", ":MEASure:VOLTage:DC?"},
        {SensorACV, ":FUNCtion:VOLTage:AC", ":MEASure:VOLTage:AC?"},
        {SensorDCI, ":FUNCtion:CURRent:DC", ":MEASure:CURRent:DC?"},
        {SensorACI, ":FUNCtion:CURRent:AC", ":MEASure:CURRent:AC?"},
        {Sensor2WR, ":FUNCtion:RESIstance", ":MEASure:RESIstance?"},
        {Sensor4WR, ":FUNCtion:FRESistance", ":MEASure:FRESistance?"},
        {SensorContinuity, ":FUNCtion:CONTinuity", ":MEASure:CONTinuity?"},
        {SensorDiode, ":FUNCtion:DIODe", ":MEASure:DIODe?"},
        {SensorRatio, ":FUNCtion:VOLTage:DC:RATIo", ":MEASure:VOLTage:DC:RATIo?"},
        {SensorFrequency, ":FUNCtion:FREQuency", ":MEASure:FREQuency?"},
        {SensorThermocouple, ":FUNCtion:VOLTage:DC", ":MEASure:VOLTage:DC?"},
        {-1, ":FUNCtion:VOLTage:DC", ":MEASure:VOLTage:DC?"},
        {42, ":FUNCtion:VOLTage:DC", ":MEASure:VOLTage:DC?"},
    };
    for (const Case& c : cases) {
        const MeasurementCommands m = MeasurementCommandsFor(c.type);
        EXPECT_EQ(m.FuncCmd, QLatin1String(c.func)) << c.type;
        EXPECT_EQ(m.MeasQuery, QLatin1String(c.query)) << c.type;
    }
}

TEST(Measurement, OnlyTheMetersOwnSentinelsAreInvalid) {
    // Only these exact four values are sentinels; nearby values such as -8888000, -8.888, 9e14 or
    // -7777.0001 are ordinary readings.
    for (double v : {-8888.0, -7777.0, 9e15, -9e15})
        EXPECT_TRUE(IsInvalidReading(v)) << v;
    for (double v : {0.0, -8888000.0, -8.888, 8888.0, 9e14, -7777.0001})
        EXPECT_FALSE(IsInvalidReading(v)) << v;
}

// The meter's overload and no-reading values are known by its own number, whatever the
// project's unit: scaled, -8888 would pass for a reading of -8,888,000 mV.
TEST(Measurement, OverloadsAreKnownBeforeTheInputScale) {
    const struct {
        double reply;
        double scale;
        double stored;
        bool valid;
    } cases[] = {
        {-8888, 1000, -8888, false}, {-7777, 1000, -7777, false}, {9e15, 0.001, 9e15, false},
        {-9e15, 1000, -9e15, false}, {2.5, 1000, 2500, true},     {-8.888, 1, -8.888, true},
    };
    for (const auto& c : cases) {
        const ScaledReading r = ScaleReading(c.reply, c.scale);
        EXPECT_DOUBLE_EQ(r.Value, c.stored) << c.reply << " x " << c.scale;
        EXPECT_EQ(r.Valid, c.valid) << c.reply << " x " << c.scale;
    }
}

// The meter ends every reply with a line feed; a reply without one was cut short.
TEST(Measurement, AReplyIsReadUpToTheEndOfItsLeadingNumber) {
    const struct {
        const char* reply;
        std::optional<double> number;
    } cases[] = {
        {"+1.250000E+00\n", 1.25},
        {"  -2.5e-3V\n", -0.0025},
        {"1 2\n", 1},
        {".5\n", 0.5},
        {"1D2\n", 1},
        {"-8888\n", -8888},
        {"9E15\r\n", 9e15},
        // No number, or a number cut at its point or its exponent.
        {"&H10\n", std::nullopt},
        {"abc\n", std::nullopt},
        {"\n", std::nullopt},
        {"-\n", std::nullopt},
        {"+1.\n", std::nullopt},
        {"3E\n", std::nullopt},
        {"3E+\n", std::nullopt},
        {"1E999\n", std::nullopt},
        // Cut before its line feed.
        {"+1.25", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyNumber(QString::fromLatin1(c.reply)), c.number) << c.reply;
}

WaveView Plot(double period = 1.0) {
    WaveView v;
    v.PointsPerScreen = DefaultPointsPerScreen;
    v.Period = period;
    // Position -1 marks a view with no sample yet; the first append makes it 0.
    v.Position = -1;
    return v;
}

TEST(Measurement, APlotFillsItsWindowAndThenMovesOneSampleATick) {
    // The default window holds 61 samples. After 61 appends at period 2, it shows indices 0 to 60
    // and ends at 60 × 2 = 120.
    WaveView v = Plot(2.0);
    for (int i = 0; i < 61; ++i)
        AppendRecordedSample(v, i);
    EXPECT_EQ(v.Position, 60);
    EXPECT_EQ(v.Count, 61);
    EXPECT_EQ(v.FirstVisible, 0);
    EXPECT_EQ(v.LastVisible, 60);
    EXPECT_DOUBLE_EQ(v.ViewEnd, 120.0);

    // The 62nd sample moves the window by one: it starts at 1 × 2 = 2 and ends at 61 × 2 = 122.
    AppendRecordedSample(v, 61);
    EXPECT_EQ(v.FirstVisible, 1);
    EXPECT_EQ(v.LastVisible, 61);
    EXPECT_DOUBLE_EQ(v.ViewStart, 2.0);
    EXPECT_DOUBLE_EQ(v.ViewEnd, 122.0);
    EXPECT_DOUBLE_EQ(v.Samples[61].Index, 61);
    EXPECT_DOUBLE_EQ(v.Samples[61].Value, 61);

    // A zoom during the recording takes effect at the next sample.
    v.PointsPerScreen = 31;
    // The window start still advances by one, and its end becomes start + 31 - 1 = 32.
    AppendRecordedSample(v, 62);
    EXPECT_EQ(v.FirstVisible, 2);
    EXPECT_EQ(v.LastVisible, 32);
}

// Ten projects must not hold 8 MiB per plot from their first reading on, and a long recording
// must not be copied at every tick.
TEST(Measurement, ANewRecordingDropsTheOldSamplesAndGrowsInLargeSteps) {
    WaveView v = Plot();
    // The buffer is full from an earlier recording; appending to a view at Position -1 drops it
    // and reserves at most FirstRecordChunk.
    v.Samples.assign(MaxRecordSamples, WaveSample{7, 7});
    AppendRecordedSample(v, 1.5);
    ASSERT_EQ(v.Samples.size(), 1u);
    EXPECT_DOUBLE_EQ(v.Samples[0].Value, 1.5);
    EXPECT_LE(v.Samples.capacity(), static_cast<std::size_t>(FirstRecordChunk));

    int moves = 0;
    const WaveSample* storage = v.Samples.data();
    // Counts how often the storage moved while filling up to MaxRecordSamples; the capacity ends
    // at exactly that maximum.
    for (int i = 1; i < MaxRecordSamples; ++i) {
        AppendRecordedSample(v, i);
        if (v.Samples.data() != storage) ++moves;
        storage = v.Samples.data();
    }
    EXPECT_LE(moves, 8);
    EXPECT_EQ(v.Samples.capacity(), static_cast<std::size_t>(MaxRecordSamples));
    EXPECT_DOUBLE_EQ(v.Samples[MaxRecordSamples - 1].Value, MaxRecordSamples - 1);
    EXPECT_DOUBLE_EQ(v.Samples[4096].Index, 4096);
}

TEST(Measurement, ExtentsFollowValidReadingsAndAnInvalidStartGivesAPlaceholder) {
    WaveView v = Plot();
    double max = 99, min = -99;
    // An invalid first sample gives the placeholder extent of ±0.0001 instead of the sentinel.
    AppendRecordedSample(v, -8888);
    UpdateExtent(v, max, min, -8888, false);
    EXPECT_DOUBLE_EQ(v.ValueTop, 0.0001);
    EXPECT_DOUBLE_EQ(v.ValueBottom, -0.0001);
    AppendRecordedSample(v, 5);
    // The first valid reading raises the top and max to 5, but the bottom keeps the placeholder.
    UpdateExtent(v, max, min, 5, true);
    EXPECT_DOUBLE_EQ(v.ValueTop, 5);
    EXPECT_DOUBLE_EQ(max, 5);
    EXPECT_DOUBLE_EQ(v.ValueBottom, -0.0001);
    AppendRecordedSample(v, 9e15);
    // A later invalid reading leaves the extent alone.
    UpdateExtent(v, max, min, 9e15, false);
    EXPECT_DOUBLE_EQ(v.ValueTop, 5);

    WaveView w = Plot();
    AppendRecordedSample(w, 3);
    // A valid first sample sets top, bottom and the passed-in min and max to it, replacing the
    // earlier 99 and -99.
    UpdateExtent(w, max, min, 3, true);
    EXPECT_DOUBLE_EQ(w.ValueTop, 3);
    EXPECT_DOUBLE_EQ(w.ValueBottom, 3);
    EXPECT_DOUBLE_EQ(min, 3);
}

// A missed reading draws nothing and leaves the extents alone; the first reading that came, valid
// or an overload, starts them as the first of a recording does.
TEST(Measurement, MissedReadingsLeaveTheExtentsAlone) {
    const struct {
        const char* what;
        // A missed reading is skipped entirely, even as the first sample. In the second case the
        // overload is therefore the first that counts: it starts the placeholder, and 7 then
        // raises the top.
        std::vector<std::pair<double, bool>> samples;  // value, valid
        double top, bottom;
    } cases[] = {
        {"missed, then readings",
         {{MissedReadingValue, false}, {1000.5, true}, {1000.9, true}, {1000.1, true}},
         1000.9,
         1000.1},
        {"missed twice, then an overload",
         {{MissedReadingValue, false}, {MissedReadingValue, false}, {-8888, false}, {7, true}},
         7,
         -0.0001},
        {"a reading, then missed", {{2, true}, {MissedReadingValue, false}, {3, true}}, 3, 2},
        {"an overload, then missed", {{9e15, false}, {MissedReadingValue, false}}, 0.0001, -0.0001},
    };
    for (const auto& c : cases) {
        WaveView v = Plot();
        v.ValueTop = 99;
        v.ValueBottom = -99;
        double max = 99, min = -99;
        for (const auto& [value, valid] : c.samples) {
            AppendRecordedSample(v, value);
            UpdateExtent(v, max, min, value, valid);
        }
        EXPECT_DOUBLE_EQ(v.ValueTop, c.top) << c.what;
        EXPECT_DOUBLE_EQ(v.ValueBottom, c.bottom) << c.what;
        EXPECT_DOUBLE_EQ(max, c.top) << c.what;
        EXPECT_DOUBLE_EQ(min, c.bottom) << c.what;
    }
}

TEST(Measurement, ThePeriodBoxTakesDigitsAndAPointUpToFourCharacters) {
    // The second argument is the text length so far. A returned 0 drops the key; at four
    // characters digits are dropped, while backspace (8) and Enter (13) still pass.
    EXPECT_EQ(FilterSampleKey('5', 0), '5');
    EXPECT_EQ(FilterSampleKey('.', 3), '.');
    EXPECT_EQ(FilterSampleKey('a', 0), 0);
    EXPECT_EQ(FilterSampleKey('-', 0), 0);
    EXPECT_EQ(FilterSampleKey(22, 0), 0);  // Ctrl+V
    EXPECT_EQ(FilterSampleKey('5', 4), 0);
    EXPECT_EQ(FilterSampleKey(8, 4), 8);
    EXPECT_EQ(FilterSampleKey(13, 9), 13);
}

TEST(Measurement, SamplePeriodsAreBroughtIntoRangeAndToATenthOfASecond) {
    struct Case {
        const char* text;
        int ms;
        SamplePeriodEntry::Notice note;
    };
    // The period is kept between 1000 and 60000 ms and brought to a tenth of a second. An empty
    // text gives the minimum, and 1.05 becomes 1000 with a precision notice, not a minimum notice.
    const Case cases[] = {
        {"0.5", 1000, SamplePeriodEntry::Minimum},
        {"61", 60000, SamplePeriodEntry::Maximum},
        {"1.25", 1200, SamplePeriodEntry::Precision},
        {"2.5", 2500, SamplePeriodEntry::None},
        {"1.05", 1000, SamplePeriodEntry::Precision},
        {"", 1000, SamplePeriodEntry::Minimum},
        {"60", 60000, SamplePeriodEntry::None},
        {"1.2345", 1200, SamplePeriodEntry::Precision},
    };
    for (const Case& c : cases) {
        const SamplePeriodEntry e = ParseSamplePeriod(QString::fromLatin1(c.text));
        EXPECT_TRUE(e.Readable) << c.text;
        EXPECT_EQ(e.Ms, c.ms) << c.text;
        EXPECT_EQ(e.Note, c.note) << c.text;
    }
    // Text too large to read is reported as unreadable instead of being clamped.
    EXPECT_FALSE(ParseSamplePeriod(QStringLiteral("1E9")).Readable);
}

TEST(Measurement, ReplaySpeedHalvesToOneAndDoublesToAMinute) {
    std::vector<int> faster;
    bool limit = false;
    // Each step halves with integer division (3 gives 1). The next halving would fall below 1, so
    // it stays at 1 and sets limit, which ends the loop.
    for (int ms = 1000; !limit;) {
        ms = FasterReplayInterval(ms, limit);
        faster.push_back(ms);
    }
    EXPECT_EQ(faster, (std::vector<int>{500, 250, 125, 62, 31, 15, 7, 3, 1, 1}));

    std::vector<int> slower;
    limit = false;
    // Doubling from 32000 would give 64000, so the step is capped at 60000 and sets limit.
    for (int ms = 1000; !limit;) {
        ms = SlowerReplayInterval(ms, limit);
        slower.push_back(ms);
    }
    EXPECT_EQ(slower, (std::vector<int>{2000, 4000, 8000, 16000, 32000, 60000}));
}

TEST(Measurement, TheTimeBarStepsOverLongRecordings) {
    // Up to 32768 samples the step is 1. At 40000 it is 2, the maximum is 40000 / 2 - 1 = 19999,
    // and sample 39939 sits at 39939 / 2 = 19969. The maximum stays within 32767.
    EXPECT_EQ(TimeBarStep(100), 1);
    EXPECT_EQ(TimeBarMaximum(100), 99);
    EXPECT_EQ(TimeBarPosition(100, 39), 39);
    EXPECT_EQ(TimeBarStep(32768), 1);
    EXPECT_EQ(TimeBarStep(40000), 2);
    EXPECT_EQ(TimeBarMaximum(40000), 19999);
    EXPECT_EQ(TimeBarPosition(40000, 39939), 19969);
    EXPECT_EQ(TimeBarStep(MaxRecordSamples), 17);
    EXPECT_LE(TimeBarMaximum(MaxRecordSamples), 32767);
}

TEST(Measurement, TheVerticalBarShowsTheBottomOfTheRange) {
    // The bar runs downwards: the position is (top - value) / (top - bottom) × 50, so value 0 in
    // the range 0 to 10 gives 50, and 10 gives 0.
    EXPECT_EQ(VerticalBarPosition(0, 0, 10, 50), 50);
    EXPECT_EQ(VerticalBarPosition(10, 0, 10, 50), 0);
    EXPECT_EQ(VerticalBarPosition(1, 0, 4, 50), 38);  // 37.5 and 12.5 go to the even neighbour
    EXPECT_EQ(VerticalBarPosition(3, 0, 4, 50), 12);
    EXPECT_EQ(VerticalBarPosition(3, 3, 3, 50), 50);  // no spread: nothing to divide by
}

}  // namespace
