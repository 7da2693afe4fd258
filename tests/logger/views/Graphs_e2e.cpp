// Trend graphs over whole runs on the simulated QT7700 and the virtual clock: a graph follows the
// live end while a run is active and can be browsed back to the run's first reading afterwards,
// also where the computer's clock moves in the run; scan graphs each stay on their own task while
// windows come and go.

#include "logger/app/MainModule.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/SampleRing.h"
#include "logger/views/GraphFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class GraphsE2e : public runfixtures::RunWindowTest {
protected:
    GraphFrm* Graph(const QString& item = {}) {
        SelectedItemCaption = item;
        window->FormToolbar_ButtonClick("Graph");
        for (const auto& graph : GraphWindows)
            if (graph && (item.isEmpty() || graph->windowTitle() == item)) return graph;
        return nullptr;
    }

    static GraphSeconds Now() { return SecondsOfDate(CurrentDateValue()); }

    // A scan of n Auto tasks on DCV, each two readings a second apart, started by button.
    void StartScan(std::int16_t n) {
        ProjectType = ProjectModeScan;
        TaskCount.fill(0);
        TotalTaskCount = 0;
        for (std::int16_t row = 0; row < n; ++row) {
            TaskRecord& task = Tasks[KindAuto][row];
            task = {FlagTrue, row, static_cast<std::int16_t>(row + 1),
                    FuncDCV,  0,   0,
                    KindAuto, {},  StateWaiting};
            task.Params.SampleCount = 2;
            task.Params.SampleInterval = 1;
            task.Params.LastInterval = 1;
            ++TaskCount[KindAuto];
            ++TotalTaskCount;
        }
        ScanRunConfig.AutoStartMode = ScanStartByButton;
        ScanRunConfig.AutoEndMode = ScanEndByButton;
        ScanRunConfig.TableLoopInterval = 1;
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
    }

    // A poll tick, then the refresh tick of every graph whose timer runs.
    void TickAll() {
        Tick();
        for (const auto& graph : GraphWindows)
            if (graph && graph->AutoRefreshTimer->isActive()) graph->AutoRefreshTimer_Timer();
    }
};

TEST_F(GraphsE2e, AFastDatalogGraphFollowsTheLiveEndAndIsBrowsedBackToTheFirstReading) {
    constexpr std::int32_t kReadings = 150000;  // 3 s at 50,000 readings a second
    Datalog(12, StopCount, kReadings);
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    GraphFrm* graph = Graph();
    ASSERT_TRUE(graph);
    graph->resize(1000, 700);
    EXPECT_TRUE(graph->AutoRefreshCheck->isChecked());
    EXPECT_FALSE(graph->WaveHScroll->isEnabled());

    ExpectProgressJob();
    int following = 0;
    for (int i = 0; i < 30 && AcquisitionRunning; ++i) {
        TickAll();
        if (AcquisitionRunning) {
            EXPECT_EQ(graph->Model().WindowEnd, Now());
            EXPECT_EQ(graph->Model().WindowStart, Now() - 10);
            ++following;
        }
    }
    ASSERT_FALSE(AcquisitionRunning);
    EXPECT_GT(following, 1);
    ASSERT_EQ(SampleRingCount, kReadings);

    // The next acting tick leaves follow-live mode for browsing.
    testenv::Clock().advance(1000);
    graph->AutoRefreshTimer_Timer();
    EXPECT_FALSE(graph->AutoRefreshTimer->isActive());
    EXPECT_FALSE(graph->AutoRefreshCheck->isChecked());
    EXPECT_TRUE(graph->WaveHScroll->isEnabled());
    const GraphSeconds first = SecondsOfDate(DatalogRecord(0).Time);
    EXPECT_EQ(graph->Model().FirstSampleTime, first);
    EXPECT_EQ(graph->Model().LastSampleTime, SecondsOfDate(DatalogRecord(kReadings - 1).Time));

    // Back to the first hour's start: the first reading is the first point drawn.
    graph->WaveHScroll->setValue(1);
    graph->WaveHScroll->setValue(0);
    EXPECT_EQ(graph->Model().WindowStart, first);
    ASSERT_GE(graph->Model().WaveLastIndex, 1);
    EXPECT_EQ(graph->Model().WaveTime[1], first);
    EXPECT_EQ(graph->Model().WaveValue[1], DatalogRecord(0).Value);
    // A division of 50,000 readings shows at most 300 points.
    EXPECT_LE(graph->Model().WaveLastIndex, 10 * 300);
    EXPECT_GT(graph->Model().WaveLastIndex, 200);
    graph->H_Scroll_Left_Button_Click();
    EXPECT_EQ(graph->Model().WindowStart, first);
}

TEST_F(GraphsE2e, ASlowDatalogGraphShowsTheNewestReadingsAtTheLiveEnd) {
    Datalog(5, StopInfinite, 0);  // 10 readings a second
    Click("Start");
    GraphFrm* graph = Graph();
    ASSERT_TRUE(graph);
    graph->resize(800, 500);
    for (int i = 0; i < 50; ++i)
        TickAll();
    const GraphModel& m = graph->Model();
    ASSERT_GT(m.WaveLastIndex, 20);
    // The range ends at the present second, whose readings are still coming in.
    std::int32_t newest = SampleRingCount - 1;
    while (SecondsOfDate(DatalogRecord(newest).Time) >= m.WindowEnd)
        --newest;
    EXPECT_EQ(m.WaveTime[static_cast<std::size_t>(m.WaveLastIndex)],
              SecondsOfDate(DatalogRecord(newest).Time));
    EXPECT_EQ(m.WaveTime[static_cast<std::size_t>(m.WaveLastIndex)], m.WindowEnd - 1);
    Click("Stop");
}

// What the graph shows in its range: each point's time on the graph with its value.
void AddShown(const GraphModel& m, std::map<GraphSeconds, float>& shown) {
    for (std::int32_t i = std::max(m.WaveFirstIndex, 0); i <= m.WaveLastIndex; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (m.WaveTime[at] >= m.WindowStart && m.WaveTime[at] < m.WindowEnd)
            shown[m.WaveTime[at]] = m.WaveValue[at];
    }
}

// What browsing shows, from the first hour's start in ten-second divisions, one right step after
// another to the last reading: each reading's value under its place on the graph's time line.
std::map<GraphSeconds, float> BrowseFromTheStart(GraphFrm& graph) {
    const GraphModel& m = graph.Model();
    std::map<GraphSeconds, float> shown;
    graph.WaveHScroll->setValue(1);
    graph.WaveHScroll->setValue(0);
    graph.ZoomOutButton_Click();
    for (int steps = 0; m.WindowStart <= m.LastSampleTime && steps < 1000; ++steps) {
        AddShown(m, shown);
        graph.H_Scroll_Right_Button_Click();
    }
    return shown;
}

// A 1/s run over a move of the computer's clock, or of its zone's offset: every second the range
// moves on and ends with the newest readings, the next second after Stop the graph browses, and
// from the first hour on the right steps show every reading of the run, one a second, in the order
// they were taken. Summer time ending and the clock set back once froze the graph on the seconds
// before the move, kept it live after Stop, and left readings of both sides out when browsing.
TEST_F(GraphsE2e, AGraphGoesOnWithTheNewestReadingsWhereTheClockMovesAndBrowsesThemAll) {
    using platform::time::Millis;
    constexpr Millis kHour = 3600000;
    struct Case {
        const char* what;
        Millis step;
        Millis zoneBefore;
        Millis zoneAfter;
    };
    const Case cases[] = {{"summer time ends", 0, 2 * kHour, kHour},
                          {"the clock set back an hour", -kHour, 0, 0},
                          {"the clock set back 5 s", -5000, 0, 0},
                          {"the clock set forward an hour", kHour, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A minute and a half into the run, 0.4 s past a second.
        const Millis moveAt = (testenv::Clock().utc() / 1000 + 90) * 1000 + 400;
        testenv::Clock().setZone(nullptr);
        if (c.zoneBefore != c.zoneAfter)
            testenv::Clock().setZone(
                [&c, moveAt](Millis utc) { return utc < moveAt ? c.zoneBefore : c.zoneAfter; });
        Datalog(4, StopInfinite, 0);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        GraphFrm* graph = Graph();
        ASSERT_TRUE(graph);
        graph->resize(800, 500);
        const GraphModel& m = graph->Model();

        GraphSeconds end = m.WindowEnd;
        int still = 0;      // ticks since the range last moved
        int stood = 0;      // times it stood for more than a second
        int notNewest = 0;  // moves whose last point was not one of the two newest readings
        for (int i = 0; i < 1800; ++i) {
            if (i == 900 && c.step != 0) testenv::Clock().step(c.step);
            TickAll();
            if (m.WindowEnd == end) {
                if (++still == 11) ++stood;
                continue;
            }
            still = 0;
            end = m.WindowEnd;
            if (SampleRingCount < 2) continue;
            const float last = m.WaveValue[static_cast<std::size_t>(m.WaveLastIndex)];
            if (m.WaveLastIndex < 1 || (last != DatalogRecord(SampleRingCount - 1).Value &&
                                        last != DatalogRecord(SampleRingCount - 2).Value))
                ++notNewest;
        }
        EXPECT_EQ(stood, 0);
        EXPECT_EQ(notNewest, 0);

        Click("Stop");
        ASSERT_FALSE(AcquisitionRunning);
        for (int i = 0; i < 10; ++i)
            TickAll();
        EXPECT_FALSE(graph->AutoRefreshTimer->isActive());
        EXPECT_FALSE(graph->AutoRefreshCheck->isChecked());

        const std::map<GraphSeconds, float> shown = BrowseFromTheStart(*graph);
        EXPECT_EQ(shown.size(), static_cast<std::size_t>(SampleRingCount));
        std::int32_t k = 0;
        int unlike = 0;
        for (const auto& [time, value] : shown)
            if (k < SampleRingCount) unlike += value == DatalogRecord(k++).Value ? 0 : 1;
        EXPECT_EQ(unlike, 0);
    }
}

// A scan task's graph over the clock set back an hour, which the meter's stamps follow: every
// second the range moves on, the second after Stop the graph browses, and the right steps from the
// first hour show each of the task's readings.
TEST_F(GraphsE2e, AScanGraphGoesOnWhereTheClockIsSetBackAndBrowsesEveryReading) {
    StartScan(1);
    GraphFrm* graph = Graph("Item200");
    ASSERT_TRUE(graph);
    graph->resize(800, 500);
    const GraphModel& m = graph->Model();
    GraphSeconds end = m.WindowEnd;
    int still = 0;
    int stood = 0;
    for (int i = 0; i < 1200; ++i) {
        if (i == 600) testenv::Clock().step(-3600000);
        TickAll();
        if (m.WindowEnd == end) {
            if (++still == 11) ++stood;
            continue;
        }
        still = 0;
        end = m.WindowEnd;
    }
    EXPECT_EQ(stood, 0);
    Click("Stop");
    for (int i = 0; i < 10; ++i)
        TickAll();
    EXPECT_FALSE(graph->AutoRefreshTimer->isActive());

    const std::map<GraphSeconds, float> shown = BrowseFromTheStart(*graph);
    std::vector<float> taken;
    for (std::int32_t k = 0; k < SampleRingCount; ++k)
        if (SampleRing[static_cast<std::size_t>(k)].ItemCode == 200)
            taken.push_back(SampleRing[static_cast<std::size_t>(k)].Value);
    std::vector<float> values;
    for (const auto& [time, value] : shown)
        values.push_back(value);
    EXPECT_EQ(values, taken);
}

// The pixels of the plot that its points and line cover.
int WavePixels(const GraphFrm& graph) {
    const QImage& wave = graph.Picture().WaveDC;
    int n = 0;
    for (int y = 0; y < wave.height(); ++y)
        for (int x = 0; x < wave.width(); ++x)
            n += wave.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
    return n;
}

TEST_F(GraphsE2e, AfterARunEveryActionStartsFromTheRangeOnScreen) {
    Datalog(5, StopCount, 300);  // 30 s at 10 readings a second
    Click("Start");
    GraphFrm* live = Graph();
    ASSERT_TRUE(live);
    live->resize(800, 500);
    for (int i = 0; i < 400 && AcquisitionRunning; ++i)
        TickAll();
    ASSERT_FALSE(AcquisitionRunning);
    const GraphSeconds liveStart = live->Model().WindowStart;
    ASSERT_GT(WavePixels(*live), 0);

    // A minute later the window's next tick finds the run over; then the user zooms out.
    testenv::Clock().advance(60000);
    live->AutoRefreshTimer_Timer();
    EXPECT_FALSE(live->AutoRefreshCheck->isChecked());
    EXPECT_EQ(live->Model().WindowStart, liveStart);
    QTest::mouseClick(live->ZoomOutButton, Qt::LeftButton);
    EXPECT_EQ(live->Model().WindowStart, liveStart);
    EXPECT_EQ(live->Model().WindowEnd, liveStart + 100);
    EXPECT_GT(WavePixels(*live), 0);

    // A graph opened after the run shows the run's first seconds, from a division before the
    // first reading; its first tick keeps them.
    UnloadGraphWindows();
    GraphFrm* later = Graph();
    ASSERT_TRUE(later);
    later->resize(800, 500);
    const GraphSeconds first = SecondsOfDate(DatalogRecord(0).Time);
    EXPECT_EQ(later->Model().WindowStart, first - 1);
    testenv::Clock().advance(1000);
    later->AutoRefreshTimer_Timer();
    EXPECT_FALSE(later->AutoRefreshTimer->isActive());
    QTest::mouseClick(later->ZoomOutButton, Qt::LeftButton);
    EXPECT_EQ(later->Model().WindowStart, first - 1);
    EXPECT_GT(WavePixels(*later), 0);
}

TEST_F(GraphsE2e, EveryScanGraphWithRefreshTickedFollowsTheRun) {
    StartScan(3);
    GraphFrm* a = Graph("Item200");
    GraphFrm* b = Graph("Item201");
    GraphFrm* c = Graph("Item202");
    ASSERT_TRUE(a && b && c);
    for (GraphFrm* g : {a, b, c})
        g->resize(600, 400);
    // The first is brought forward again; the user stops the last to look back.
    EXPECT_EQ(Graph("Item200"), a);
    c->AutoRefreshCheck->setChecked(false);
    const GraphSeconds kept = c->Model().WindowEnd;
    for (int i = 0; i < 100; ++i)
        TickAll();
    for (GraphFrm* g : {a, b}) {
        EXPECT_TRUE(g->AutoRefreshCheck->isChecked());
        EXPECT_TRUE(g->AutoRefreshTimer->isActive());
        EXPECT_EQ(g->Model().WindowEnd, Now()) << g->windowTitle().toStdString();
        EXPECT_GT(g->Model().WaveLastIndex, 0) << g->windowTitle().toStdString();
    }
    EXPECT_FALSE(c->AutoRefreshTimer->isActive());
    EXPECT_EQ(c->Model().WindowEnd, kept);
    Click("Stop");
}

TEST_F(GraphsE2e, ScanGraphsStayOnTheirOwnTasksWhileWindowsComeAndGo) {
    StartScan(4);

    GraphFrm* a = Graph("Item200");
    GraphFrm* b = Graph("Item201");
    GraphFrm* c = Graph("Item202");
    ASSERT_TRUE(a && b && c);
    for (int i = 0; i < 100; ++i)
        TickAll();
    frmMain::UnloadChild(a);
    GraphFrm* d = Graph("Item203");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GraphIndex, 0);
    EXPECT_EQ(GraphCount, 3);
    for (int i = 0; i < 100; ++i)
        TickAll();
    Click("Stop");

    // Every point a window holds is a reading of its own item.
    std::map<int, std::set<std::pair<GraphSeconds, float>>> stored;
    for (std::int32_t k = 0; k < SampleRingCount; ++k)
        stored[SampleRing[k].ItemCode].emplace(SecondsOfDate(SampleRing[k].Time),
                                               SampleRing[k].Value);
    for (GraphFrm* g : {b, c, d}) {
        g->Model().WindowEnd = Now();
        g->Model().WindowStart = Now() - 10;
        g->RefreshRange();
        const GraphModel& m = g->Model();
        EXPECT_EQ(m.ItemCode, ItemCodeOfCaption(g->windowTitle()));
        ASSERT_GT(m.WaveLastIndex, 0) << g->windowTitle().toStdString();
        for (std::int32_t i = std::max(m.WaveFirstIndex, 0); i <= m.WaveLastIndex; ++i) {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_TRUE(stored[m.ItemCode].count({m.WaveTime[at], m.WaveValue[at]}))
                << g->windowTitle().toStdString() << " point " << i;
        }
    }
}

}  // namespace
