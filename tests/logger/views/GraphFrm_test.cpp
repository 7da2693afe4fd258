// The Graph, Text and Task buttons, the graph windows' slots, drawing, settings dialog, picture
// saving and the once-per-tick draw error, on a main window connected to a simulated QT7700.

#include "logger/views/GraphFrm.h"
#include "logger/app/MainModule.h"
#include "logger/core/DataDefine.h"
#include "logger/core/SampleRing.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/GraphDraw.h"
#include "logger/views/PicSetFrm.h"
#include "logger/views/TextFrm.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/FileChecks.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::ui::Answer;

class GraphWindowTest : public runfixtures::RunWindowTest {
protected:
    void SetUp() override {
        RunWindowTest::SetUp();
        ProjectOpen = FlagTrue;
    }

    // A scan project of n Auto tasks on DCV.
    static void ScanProject(int n) {
        ProjectType = ProjectModeScan;
        TaskCount.fill(0);
        for (std::int16_t i = 0; i < n; ++i) {
            Tasks[KindAuto][i] = {FlagTrue, i, 1, FuncDCV, 0, 0, KindAuto, {}, StateWaiting};
            ++TaskCount[KindAuto];
        }
    }

    GraphFrm* Graph(const QString& item) {
        SelectedItemCaption = item;
        window->FormToolbar_ButtonClick("Graph");
        for (const auto& graph : GraphWindows)
            if (graph && graph->windowTitle() == item) return graph;
        return nullptr;
    }

    static int Open() {
        int n = 0;
        for (const auto& graph : GraphWindows)
            n += graph ? 1 : 0;
        return n;
    }
};

TEST_F(GraphWindowTest, ClosingAnOlderWindowFreesItsSlotWithoutTouchingTheOthers) {
    ScanProject(4);
    GraphFrm* a = Graph("Item200");
    GraphFrm* b = Graph("Item201");
    GraphFrm* c = Graph("Item202");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(GraphCount, 3);
    GraphSettings[b->GraphIndex].DotPixel = 5;
    GraphSettings[c->GraphIndex].LineEnable = FlagFalse;

    frmMain::UnloadChild(a);
    EXPECT_EQ(GraphCount, 2);
    EXPECT_TRUE(GraphWindows[0].isNull());

    GraphFrm* d = Graph("Item203");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GraphIndex, 0);
    EXPECT_EQ(GraphWindows[0], d);
    EXPECT_EQ(GraphCount, 3);
    EXPECT_EQ(b->windowTitle(), "Item201");
    EXPECT_EQ(c->windowTitle(), "Item202");
    EXPECT_EQ(GraphSettings[b->GraphIndex].DotPixel, 5);
    EXPECT_EQ(GraphSettings[c->GraphIndex].LineEnable, FlagFalse);
    EXPECT_EQ(GraphSettings[d->GraphIndex].DotPixel, 2);

    for (GraphFrm* g : {b, c, d})
        frmMain::UnloadChild(g);
    EXPECT_EQ(GraphCount, 0);
}

// A graph opened over the maximised text list takes the maximised state; restored, it has its
// designed size where the area holds it, and a small area's size where not, wholly inside.
TEST_F(GraphWindowTest, ARestoredGraphHasItsDesignedSizeOrTheAreas) {
    ScanProject(2);
    for (const QSize mainSize : {QSize(1300, 1000), QSize(900, 650)}) {
        window->resize(mainSize);
        window->show();
        QCoreApplication::sendPostedEvents();
        window->ShowChild(window->textFrm(), true);
        GraphFrm* graph = Graph(mainSize.width() > 1000 ? "Item200" : "Item201");
        ASSERT_TRUE(graph);
        auto* frame = qobject_cast<QMdiSubWindow*>(graph->parentWidget());
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isMaximized());
        frame->showNormal();
        const QRect area = window->mdiArea()->viewport()->rect();
        EXPECT_EQ(frame->size(), QSize(820, 560).boundedTo(area.size())) << mainSize.width();
        EXPECT_TRUE(area.contains(frame->geometry())) << mainSize.width();
    }
}

// A language switch gives the main window's and the windows' captions other room, so the area and
// a window's least size change: every window that stood within the area, alone, restored after a
// maximised one or in a tile, stands within it again afterwards, whichever way the switch goes, and
// an area that showed no scroll bars shows none then.
TEST_F(GraphWindowTest, WindowsWithinTheAreaStayWithinItAfterALanguageSwitch) {
    // Whatever happens, the tests after this one start in English.
    struct BackToEnglish {
        ~BackToEnglish() {
            LanguageIndex = 1;
            ApplyLanguageToAllForms();
        }
    } backToEnglish;
    window->resize(800, 600);
    window->show();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const struct {
        const char* what;
        bool scan;
        std::function<void(frmMain&)> arrange;
    } arrangements[] = {
        {"a graph alone", true, {}},
        // The graph opened over the maximised text list takes that state; restored, both fill
        // the area, as the text list does that opened in an area of this size.
        {"the text list and a graph restored", false,
         [](frmMain& main) {
             main.mdiArea()->activeSubWindow()->showNormal();
             qobject_cast<QMdiSubWindow*>(main.textFrm()->parentWidget())
                 ->setGeometry(main.mdiArea()->viewport()->rect());
         }},
        // The task list above, the first graph below it within the area, the other a tile the
        // area scrolls to; side by side, the tiles are wider than the area at this size.
        {"tiled one above the other", true, &frmMain::mnuWindowTileHorizontal_Click},
    };
    for (const auto& arranged : arrangements) {
        for (const std::uint8_t from : {std::uint8_t{1}, std::uint8_t{0}}) {
            SCOPED_TRACE(std::string(arranged.what) +
                         (from == 1 ? ", to Chinese" : ", to English"));
            LanguageIndex = from;
            ApplyLanguageToAllForms();
            if (arranged.scan) {
                ScanProject(2);
            } else {
                Datalog(5, StopInfinite, 0);
                DataLogConfig.ItemNo = 1;
                window->InitProjectWindows();
            }
            settle();
            const std::vector<const char*> items =
                arranged.scan ? std::vector{"Item200", "Item201"} : std::vector{"Item101"};
            for (const char* item : items)
                ASSERT_NE(Graph(item), nullptr);
            if (arranged.arrange) arranged.arrange(*window);
            settle();
            QMdiArea* area = window->mdiArea();
            std::vector<QMdiSubWindow*> within;
            for (QMdiSubWindow* frame : area->subWindowList())
                if (frame->isVisible() && area->viewport()->rect().contains(frame->geometry()))
                    within.push_back(frame);
            ASSERT_FALSE(within.empty());
            const bool scrolled =
                area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible();

            LanguageIndex = 1 - from;
            ApplyLanguageToAllForms();
            settle();
            for (QMdiSubWindow* frame : within) {
                const QRect place = frame->geometry();
                EXPECT_TRUE(area->viewport()->rect().contains(place))
                    << frame->windowTitle().toStdString() << " at " << place.x() << "," << place.y()
                    << " " << place.width() << "x" << place.height() << " in "
                    << area->viewport()->width() << "x" << area->viewport()->height();
            }
            if (!scrolled) {
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
                EXPECT_FALSE(area->verticalScrollBar()->isVisible());
            }
            for (const QPointer<GraphFrm>& graph : GraphWindows)
                if (graph) frmMain::UnloadChild(graph);
        }
    }
}

TEST_F(GraphWindowTest, AskingAgainForAScanItemBringsItsWindowForward) {
    ScanProject(3);
    GraphFrm* a = Graph("Item200");
    Graph("Item201");
    Graph("Item202");
    EXPECT_EQ(Graph("Item200"), a);
    EXPECT_EQ(GraphCount, 3);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), a);
}

TEST_F(GraphWindowTest, TheSeventeenthGraphIsRefusedAndOtherRefusalsSayWhy) {
    ScanProject(0);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(Graph(QStringLiteral("Item%1").arg(200 + i))) << i;
    testenv::Ui().expectBox("Max Numuber of Graph!");
    EXPECT_FALSE(Graph("Item216"));
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Graph");

    UnloadGraphWindows();
    testenv::Ui().expectBox("No item choiced!");
    EXPECT_FALSE(Graph(""));
    ProjectOpen = FlagFalse;
    for (const char* key : {"Task", "Text", "Graph"}) {
        testenv::Ui().expectBox("There is no project!");
        window->FormToolbar_ButtonClick(key);
    }
    ProjectOpen = FlagTrue;
    AcquisitionRunning = FlagTrue;
    testenv::Ui().expectBox("Edit Task must stop process first!");
    window->FormToolbar_ButtonClick("Task");
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    AcquisitionRunning = FlagFalse;
}

TEST_F(GraphWindowTest, TaskAndTextBringTheProjectsWindowsForward) {
    ScanProject(1);
    window->HideChild(window->baseFrm());
    window->FormToolbar_ButtonClick("Task");
    EXPECT_FALSE(window->baseFrm(false)->parentWidget()->isHidden());
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), window->baseFrm(false));
    window->FormToolbar_ButtonClick("Text");
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), window->textFrm(false));
}

TEST_F(GraphWindowTest, ADatalogKeepsOneGraphAndReplacesItWhenTheFunctionChanged) {
    Datalog(5, StopInfinite, 0);
    window->FormToolbar_ButtonClick("Graph");
    const QPointer<GraphFrm> first = GraphWindows[0];
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Item101");
    window->FormToolbar_ButtonClick("Graph");
    EXPECT_EQ(GraphWindows[0], first);
    EXPECT_EQ(GraphCount, 1);

    DataLogConfig.MeasFunc = Func2WR;
    window->FormToolbar_ButtonClick("Graph");
    EXPECT_EQ(GraphCount, 1);
    ASSERT_TRUE(GraphWindows[0]);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(GraphSettings[0].MeasFunc, Func2WR);
    EXPECT_EQ(GraphWindows[0]->Model().UnitText, "kOhm");

    // During a run read out at the end, Graph does nothing at all.
    UnloadGraphWindows();
    DataLogConfigEdit.RateIndex = 9;
    window->USBReadTime->start();
    window->FormToolbar_ButtonClick("Graph");
    EXPECT_EQ(GraphCount, 0);
    DataLogConfigEdit.RateIndex = 8;
    window->FormToolbar_ButtonClick("Graph");
    EXPECT_EQ(GraphCount, 1);
    window->USBReadTime->stop();
}

TEST_F(GraphWindowTest, TheSettingsDialogEditsOnlyItsWindowAndOnlyOnOk) {
    ScanProject(2);
    GraphFrm* a = Graph("Item200");
    GraphFrm* b = Graph("Item201");
    GraphSettings[b->GraphIndex].LineEnable = FlagFalse;
    GraphSettings[b->GraphIndex].DotPixel = 3;
    b->GraphParameterRefresh();

    // Closed without OK: a chosen colour goes nowhere.
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<PicSetFrm&>(dialog);
        EXPECT_FALSE(form.LineEnable->isChecked());
        EXPECT_TRUE(form.LineFrame->isHidden());
        EXPECT_EQ(form.DotPixelCombo->currentText(), " 3");
        testenv::Ui().expectColour(QColor(1, 2, 3));
        form.DotColor_Click();
        return int(QDialog::Rejected);
    });
    b->Property_Button_Click();
    EXPECT_EQ(GraphSettings[b->GraphIndex].DotColor, 0x0000FF);

    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<PicSetFrm&>(dialog);
        testenv::Ui().expectColour(std::nullopt);
        form.LineColor_Click();
        EXPECT_EQ(form.LineColor->Colour(), QColor(255, 255, 0));
        testenv::Ui().expectColour(QColor(10, 20, 30));
        form.DotColor_Click();
        form.LineEnable->setChecked(true);
        EXPECT_FALSE(form.LineFrame->isHidden());
        form.DotPixelCombo->setCurrentIndex(4);
        form.OkButton_Click();
        return dialog.result();
    });
    b->Property_Button_Click();
    const GraphSettingRecord& record = GraphSettings[b->GraphIndex];
    EXPECT_EQ(record.DotPixel, 5);
    EXPECT_EQ(record.LineEnable, FlagTrue);
    EXPECT_EQ(record.DotColor, 10 | (20 << 8) | (30 << 16));
    EXPECT_EQ(b->Look().DotColor, qRgb(10, 20, 30));
    EXPECT_EQ(b->Look().DotPixel, 5);
    EXPECT_EQ(a->Look().DotPixel, 2);
    EXPECT_EQ(GraphPropertyIndex, b->GraphIndex);
}

TEST_F(GraphWindowTest, APictureIsSavedAsABitmapUnderTheNameAsTyped) {
    ScanProject(1);
    GraphFrm* graph = Graph("Item200");
    const QString path = testenv::TempFolder() + "/trend.picture";
    testenv::Ui().expectFile("");
    graph->SavePic_Button_Click();
    EXPECT_FALSE(QFile::exists(path));

    testenv::Ui().expectFile(path);
    graph->SavePic_Button_Click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), "BM");
    EXPECT_EQ(QImage(path, "BMP").size(), QSize(1000, 800));
    EXPECT_EQ(testenv::Ui().fileRequests().back().folder, ProjectFolder);
    EXPECT_EQ(testenv::Ui().fileRequests().back().title, "Save");
    EXPECT_EQ(testenv::Ui().fileRequests().back().filter, "All Files (*.bmp)");

    // The dialog speaks the user's language.
    LanguageIndex = 0;
    testenv::Ui().expectFile("");
    graph->SavePic_Button_Click();
    EXPECT_EQ(testenv::Ui().fileRequests().back().title, "保存");
    EXPECT_EQ(testenv::Ui().fileRequests().back().filter, "所有文件 (*.bmp)");
}

// As every other save command: a file already there is written over only when the user says so.
TEST_F(GraphWindowTest, APictureIsSavedOverAFileOnlyWhenTheUserAgrees) {
    ScanProject(1);
    GraphFrm* graph = Graph("Item200");
    const QString path = testenv::TempFolder() + "/trend.bmp";
    filechecks::Write(path, "the user's");
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        testenv::Ui().expectFile(path);
        testenv::Ui().expectBox("Write over the existed file? ", answer);
        graph->SavePic_Button_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    }
    EXPECT_EQ(QImage(path, "BMP").size(), QSize(1000, 800));
}

// The box of the pixels with all the bits of colour inside the plot of a picture drawn with a
// one-pixel border, in the layers' coordinates; the legend over the plot's top is left out.
QRect DrawnInsidePlot(const QImage& picture, QRgb colour, const GraphPicture& geometry) {
    QRect box;
    for (int y = geometry.Top + 3; y < geometry.Bottom; ++y)
        for (int x = geometry.Left; x <= geometry.Right; ++x)
            if ((picture.pixel(x + 1, y + 1) & colour) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

// A scan task's one reading: the fit once made it the bottom edge, where it lay on the frame and
// the saved picture showed nothing.
TEST_F(GraphWindowTest, ALoneReadingIsDrawnInsideThePlotAndInTheSavedPicture) {
    ScanProject(1);
    testenv::Clock().advance(60000);
    const std::vector<SampleRecord> lone = {SampleRecord(200, CurrentDateValue(), 2.0f)};
    AppendScanRecords(lone);
    testenv::Clock().advance(3000);
    GraphFrm* graph = Graph("Item200");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->Model().AutoFit);
    graph->ReDrawPic();
    ASSERT_EQ(graph->Model().WaveLastIndex - std::max(graph->Model().WaveFirstIndex, 0), 0);
    EXPECT_LT(graph->Model().VBottom, 2.0);
    EXPECT_GT(graph->Model().VTop, 2.0);

    const QString path = testenv::TempFolder() + "/lone.bmp";
    testenv::Ui().expectFile(path);
    graph->SavePic_Button_Click();
    const QImage saved(path, "BMP");
    ASSERT_FALSE(saved.isNull());
    GraphPicture geometry;
    geometry.InitPic(saved.size());
    const QRect dot = DrawnInsidePlot(saved.convertToFormat(QImage::Format_RGB32),
                                      graph->Look().DotColor, geometry);
    // The whole point, clear of the frame.
    EXPECT_FALSE(dot.isEmpty());
    EXPECT_LT(dot.bottom() + graph->Look().DotPixel, geometry.Bottom);
    EXPECT_GT(dot.top() - graph->Look().DotPixel, geometry.Top);
}

// A reading is drawn at the start of its second, so a graph that opened on the first reading's
// second drew a lone reading, or the first of one second's readings, on the plot's left edge.
TEST_F(GraphWindowTest, AfterARunTheFirstSecondsReadingsAreDrawnInsideThePlot) {
    struct Case {
        const char* what;
        bool scan;
        int readings;
    } const cases[] = {
        {"a lone datalog reading", false, 1},
        {"datalog readings of one second", false, 5},
        {"a lone scan reading", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadGraphWindows();
        EmptySampleRing();
        testenv::Clock().advance(60000);
        std::vector<SampleRecord> records;
        for (int i = 0; i < c.readings; ++i)
            records.emplace_back(c.scan ? 200 : 101, CurrentDateValue(), 1.0f + 0.1f * i);
        if (c.scan) {
            ScanProject(1);
            AppendScanRecords(records);
        } else {
            Datalog(5, StopCount, c.readings);
            AppendDatalogRecords(records);
        }
        testenv::Clock().advance(3000);
        GraphFrm* graph = Graph(c.scan ? "Item200" : "Item101");
        ASSERT_NE(graph, nullptr);
        graph->resize(800, 500);
        // Points alone: a line would cover part of each.
        GraphSettings[static_cast<std::size_t>(graph->GraphIndex)].LineEnable = FlagFalse;
        graph->GraphParameterRefresh();
        graph->ReDrawPic();
        const GraphPicture& picture = graph->Picture();
        // Every point in the plot, clear of its frame, and each one of its own. A point takes on
        // the colour of a grid line under it; the legend over the plot's top is left out.
        const QRgb dot = graph->Look().DotColor & RGB_MASK;
        QRect box;
        std::set<int> columns;
        for (int y = picture.Top + 3; y < picture.Bottom; ++y)
            for (int x = picture.Left; x <= picture.Right; ++x)
                if ((picture.CompositeDC.pixel(x, y) & dot) == dot) {
                    box |= QRect(x, y, 1, 1);
                    columns.insert(x);
                }
        EXPECT_FALSE(box.isEmpty());
        EXPECT_GT(box.left() - graph->Look().DotPixel, picture.Left);
        EXPECT_LT(box.right() + graph->Look().DotPixel, picture.Right);
        EXPECT_GE(static_cast<int>(columns.size()), c.readings * graph->Look().DotPixel);
    }
}

TEST_F(GraphWindowTest, AFaultyReadShowsOneBoxATickAndTheRefreshGoesOn) {
    ScanProject(1);
    GraphFrm* graph = Graph("Item200");
    AcquisitionRunning = FlagTrue;
    graph->AutoRefreshCheck->setChecked(true);
    SampleRingSize = 16;
    SampleRing.assign(16, SampleRecord{});
    SampleRingCount = 17;  // indices beyond the storage
    testenv::Ui().expectBox("Draw graph error!");
    testenv::Clock().advance(1000);
    graph->AutoRefreshTimer_Timer();
    graph->AutoRefreshTimer_Timer();              // the same second: nothing
    EXPECT_EQ(testenv::Ui().boxes().size(), 2u);  // "USB connected! " and the one error
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Error");
    EXPECT_TRUE(graph->AutoRefreshTimer->isActive());
    SampleRingCount = 0;
    AcquisitionRunning = FlagFalse;
}

TEST_F(GraphWindowTest, TheLegendOpensTheSettingsAndTheFirstPlotClickStepsLeftOnce) {
    ScanProject(1);
    GraphFrm* graph = Graph("Item200");
    graph->resize(800, 500);
    const QRect legend = graph->Picture().LegendRects[0];
    ASSERT_FALSE(legend.isEmpty());
    testenv::Ui().expectModal([](QDialog&) { return int(QDialog::Rejected); });
    graph->TestPic_MouseDown(legend.center().x(), legend.center().y());
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

    GraphModel& m = graph->Model();
    m.FirstSampleTime = m.WindowStart - 3600;
    m.HBarMax = 3;
    m.HBarValue = 1;
    m.HInnerStep = 5;
    const int x = graph->Picture().Left + 100;
    const int y = graph->Picture().Top + 100;
    graph->TestPic_MouseDown(x, y);
    EXPECT_EQ(m.HInnerStep, 4);
    EXPECT_TRUE(graph->Picture().CursorActive);
    graph->TestPic_MouseUp();
    graph->TestPic_MouseDown(x, y);
    EXPECT_EQ(m.HInnerStep, 4);
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

QRect Painted(const QImage& layer, QRgb colour) {
    QRect box;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (layer.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(GraphDrawTest, PointSizesAndTheOverRangeMark) {
    const QRgb red = qRgb(255, 0, 0);
    for (const auto& [size, side] : {std::pair{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 6}}) {
        QImage layer(20, 20, QImage::Format_RGB32);
        layer.fill(Qt::black);
        DrawRound(layer, 10, 10, size, red);
        EXPECT_EQ(Painted(layer, red).size(), QSize(side, side)) << size;
    }
    QImage layer(20, 20, QImage::Format_RGB32);
    layer.fill(Qt::black);
    DrawOverRangeFlag(layer, 10, 10, red);
    EXPECT_EQ(layer.pixel(9, 9), red);
    EXPECT_EQ(layer.pixel(11, 11), red);
    EXPECT_EQ(layer.pixel(10, 9), qRgb(0, 0, 0));
}

TEST(GraphDrawTest, AnOverRangeReadingSitsOnTheTopEdgeAndTheLegendTakesThePointColour) {
    GraphModel model;
    model.WindowStart = 1000;
    model.WindowEnd = 1010;
    model.AutoFit = false;
    model.ReDimWaveArrays(3);
    model.WaveFirstIndex = 1;
    model.WaveLastIndex = 2;
    model.WaveTime[1] = 1005;
    model.WaveValue[1] = 0.5f;
    model.WaveTime[2] = 1006;
    model.WaveValue[2] = PlusOverloadValue;
    GraphLook look;
    look.DotColor = qRgb(0, 0, 255);
    look.LineEnable = false;
    GraphPicture picture;
    picture.ItemLabels[0] = "Item200";
    QImage target(602, 402, QImage::Format_RGB32);
    picture.ReDrawPic(model, look, target);

    // x = Right - 4 s at 50 px a second; the mark is an X centred on the top edge.
    const int x = picture.Right - 4 * picture.PlotWidth / 10;
    EXPECT_EQ(picture.WaveDC.pixel(x - 1, picture.Top + 1), look.DotColor);
    EXPECT_EQ(picture.WaveDC.pixel(x, picture.Top), look.DotColor);
    // The wave is ORed onto the grid inside the plot.
    EXPECT_EQ(qBlue(picture.CompositeDC.pixel(x + 1, picture.Top + 1)), 255);
    EXPECT_EQ(qGreen(picture.CompositeDC.pixel(x, picture.Top)), 128);
    const QRect legend = picture.LegendRects[0];
    EXPECT_EQ(legend.topLeft(), QPoint(picture.PlotWidth - 35, 13));
    // The legend box's text background is the point colour while the line is off.
    EXPECT_GT(Painted(picture.CompositeDC, look.DotColor).intersected(legend).width(), 20);
}

TEST(GraphDrawTest, ReadingsAllOfOneValueAreDrawnInsideThePlot) {
    for (const auto& [count, value] : {std::pair{1, 0.0f}, {4, 0.0f}, {1, 4.0f}, {3, -2.5f}}) {
        SCOPED_TRACE(testing::Message() << count << " x " << value);
        GraphModel model;
        model.WindowStart = 1000;
        model.WindowEnd = 1010;
        model.ReDimWaveArrays(count);
        model.WaveFirstIndex = 1;
        model.WaveLastIndex = count;
        for (int i = 1; i <= count; ++i) {
            model.WaveTime[static_cast<std::size_t>(i)] = 1002 + i;
            model.WaveValue[static_cast<std::size_t>(i)] = value;
        }
        GraphLook look;
        look.DotColor = qRgb(0, 0, 255);
        look.DotPixel = 1;
        look.LineEnable = false;
        GraphPicture picture;
        QImage target(602, 402, QImage::Format_RGB32);
        picture.ReDrawPic(model, look, target);
        // The points are ORed onto the grid, whose lines they may cross.
        QRect drawn;
        for (int y = picture.Top + 2; y < picture.Bottom; ++y)
            for (int x = picture.Left; x <= picture.Right; ++x)
                if (qBlue(picture.CompositeDC.pixel(x, y)) == 255) drawn |= QRect(x, y, 1, 1);
        EXPECT_FALSE(drawn.isEmpty());
        EXPECT_EQ(drawn.height(), 1);
        EXPECT_EQ(drawn.width(), 1 + (count - 1) * picture.PlotWidth / 10);
    }
}

// Whether white text lies in the columns [x0, x1) of the rows [y0, y1) of the composite.
bool TextIn(const GraphPicture& picture, int x0, int x1, int y0, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, picture.LayerHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, picture.LayerWidth); ++x)
            if (picture.CompositeDC.pixel(x, y) == qRgb(255, 255, 255)) return true;
    return false;
}

TEST(GraphDrawTest, TheCursorTextKeepsInsideThePlot) {
    GraphModel model;
    model.WindowStart = 1000;
    model.WindowEnd = 1010;
    model.AutoFit = false;
    for (const int width : {1002, 352}) {
        GraphPicture picture;
        QImage target(width, 402, QImage::Format_RGB32);
        picture.InitPic(target.size());
        picture.CursorActive = true;
        picture.CursorX = picture.Right - 20;
        picture.CursorY = picture.Top + 10;
        picture.ReDrawPic(model, GraphLook{}, target);
        const int cx = picture.CursorX;
        const int cy = picture.CursorY;
        const bool wide = picture.PlotWidth > 286;
        // Near the top the text goes below the crosshair; near the right edge of a wide plot it
        // goes left of it, in a plot too narrow for it on the left always right.
        EXPECT_EQ(TextIn(picture, cx - 156, cx - 2, cy + 2, cy + 28), wide) << width;
        EXPECT_EQ(TextIn(picture, cx + 2, cx + 30, cy + 2, cy + 28), !wide) << width;
        EXPECT_FALSE(TextIn(picture, cx - 156, cx + 30, cy - 30, cy - 2)) << width;
    }
}

TEST(GraphDrawTest, TheTimeGridNamesTheClockAtItsLines) {
    GraphModel model;
    model.SetTimeBase(7);
    model.WindowStart = 14 * 3600 + 20 * 60;  // 14:20
    const TimeGrid grid = ComputeTimeGrid(model, 80, 500);
    EXPECT_LT(grid.X[0], 80);
    EXPECT_EQ(grid.Labels[0], "14h");
    EXPECT_NEAR(grid.X[1], 80 + 500 * 40.0 / 600, 1e-9);
    EXPECT_EQ(grid.Labels[1], "15h");
    EXPECT_EQ(grid.Labels[10], "0h");

    model.SetTimeBase(3);
    model.WindowStart = 10 * 3600 + 12;
    const TimeGrid seconds = ComputeTimeGrid(model, 80, 500);
    EXPECT_EQ(seconds.Labels[0], "0s");  // the line before 10:00:30
    EXPECT_EQ(seconds.Labels[1], "30s");
}

TEST(GraphDrawTest, TimeLabelsThinOutRatherThanTouchInANarrowPlot) {
    GraphModel model;
    model.SetTimeBase(3);
    model.WindowStart = 10 * 3600;
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    struct Case {
        int plotWidth;
        std::size_t fewest;
        std::size_t most;
    };
    // A maximised plot labels every line; a narrow one every second or fifth.
    for (const Case& c : {Case{1200, 10, 11}, Case{200, 5, 6}, Case{80, 2, 3}}) {
        const TimeGrid grid = ComputeTimeGrid(model, 80, c.plotWidth);
        const std::vector<GridText> labels =
            PlaceTimeLabels(grid, 80, 300, 80 + c.plotWidth + 10, metrics);
        EXPECT_GE(labels.size(), c.fewest) << c.plotWidth;
        EXPECT_LE(labels.size(), c.most) << c.plotWidth;
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_GT(labels[i].Box.left(), labels[i - 1].Box.right() + 3) << c.plotWidth;
    }
}

// Whether the time labels placed in a layer of this width all lie whole inside it, each still
// under its line and clear of the one before, compared with the same labels where no edge is near.
testing::AssertionResult TimeLabelsKeepInside(const std::vector<GridText>& labels,
                                              const std::vector<GridText>& free, int layerWidth) {
    if (labels.size() != free.size())
        return testing::AssertionFailure() << labels.size() << " labels, not " << free.size();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const QRect& box = labels[i].Box;
        const QString& text = labels[i].Text;
        const int line = free[i].Box.left() + 7;
        if (text != free[i].Text)
            return testing::AssertionFailure() << text.toStdString() << " is not whole";
        if (box.left() < 0 || box.right() >= layerWidth)
            return testing::AssertionFailure()
                   << text.toStdString() << " at " << box.left() << ".." << box.right();
        if (box.left() > free[i].Box.left() || box.right() < line)
            return testing::AssertionFailure() << text.toStdString() << " moved off its line";
        if (i > 0 && box.left() <= labels[i - 1].Box.right() + 3)
            return testing::AssertionFailure() << text.toStdString() << " touches the one before";
    }
    // The last label moves in only as far as it must.
    const int width = free.back().Box.width();
    if (labels.back().Box.left() != std::min(free.back().Box.left(), layerWidth - width))
        return testing::AssertionFailure() << "the last label moved too far";
    return testing::AssertionSuccess();
}

TEST(GraphDrawTest, EveryTimeLabelLiesWholeInThePictureUnderItsLine) {
    // The default font, and the one a Chinese desktop gives, whose figures have other widths.
    QFont western;
    western.setPixelSize(12);
    QFont chinese(QStringLiteral("Noto Sans CJK SC"));
    chinese.setPixelSize(12);
    GraphModel model;
    // A second past a line, so at an hour or a minute a division the last line lies a hair left of
    // the plot's right edge, 10 pixels from the picture's.
    model.WindowStart = 10 * 3600 + 1;
    for (const QFont& font : {western, chinese}) {
        const QFontMetrics metrics(font);
        for (int level = 1; level <= 7; ++level) {
            model.SetTimeBase(level);
            for (int layerWidth = 228; layerWidth <= 1900; layerWidth += 3) {
                const TimeGrid grid = ComputeTimeGrid(model, 80, layerWidth - 90);
                ASSERT_TRUE(TimeLabelsKeepInside(
                    PlaceTimeLabels(grid, 80, 300, layerWidth, metrics),
                    PlaceTimeLabels(grid, 80, 300, std::numeric_limits<int>::max() / 2, metrics),
                    layerWidth))
                    << font.family().toStdString() << ", level " << level << ", " << layerWidth;
            }
        }
    }
}

TEST(GraphDrawTest, AnHourADivisionWritesEveryTextWholeInThePicture) {
    GraphModel model;
    model.SetTimeBase(7);
    model.WindowStart = 10 * 3600 + 1;
    model.WindowEnd = model.WindowStart + 10 * 3600;
    model.AutoFit = false;
    for (const int width : {1002, 640, 232}) {
        GraphPicture picture;
        picture.ItemLabels[0] = QStringLiteral("Item200");
        QImage target(width, 402, QImage::Format_RGB32);
        picture.ReDrawPic(model, GraphLook{}, target);
        ASSERT_FALSE(picture.Texts.empty());
        for (const GridText& text : picture.Texts)
            EXPECT_TRUE(picture.CompositeDC.rect().contains(text.Box))
                << text.Text.toStdString() << " in " << width;
    }
}

TEST(GraphDrawTest, ValueLabelsThinOutRatherThanTouchInALowPlot) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    std::array<QString, 11> texts;
    for (int k = 0; k <= 10; ++k)
        texts[static_cast<std::size_t>(k)] = QString::number(-1.0 + 0.2 * k, 'f', 1);
    struct Case {
        int plotHeight;
        std::size_t labels;
    };
    // A tall plot labels every line; a low one every second or fifth, only its two edges, or
    // only its top.
    for (const Case& c :
         {Case{400, 11}, Case{200, 11}, Case{100, 6}, Case{60, 3}, Case{20, 2}, Case{10, 1}}) {
        const std::vector<GridText> labels = PlaceValueLabels(texts, 80, 30, c.plotHeight, metrics);
        ASSERT_EQ(labels.size(), c.labels) << c.plotHeight;
        EXPECT_EQ(labels.front().Text, "1.0") << c.plotHeight;
        if (c.labels > 1) {
            EXPECT_EQ(labels.back().Text, "-1.0") << c.plotHeight;
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Right-aligned a character's width left of the plot.
            EXPECT_EQ(labels[i].Box.right(), 80 - 7 - 1) << c.plotHeight;
            if (i > 0) {
                EXPECT_FALSE(labels[i].Box.intersects(labels[i - 1].Box)) << c.plotHeight;
            }
        }
    }
}

TEST(GraphDrawTest, TheRangeEndGoesBelowTheStartWhereBothDoNotFit) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString start = QStringLiteral("31 Dec 2023 23:59:50");
    const QString end = QStringLiteral("1 Jan 2024 00:00:00");
    for (const int width : {800, 250}) {
        const std::array<GridText, 2> times = PlaceRangeTimes(start, end, 60, width, 400, metrics);
        EXPECT_FALSE(times[0].Box.intersects(times[1].Box)) << width;
        EXPECT_EQ(times[1].Box.right(), width - 1) << width;
        EXPECT_EQ(times[1].Box.top() == 400, width == 800) << width;
    }
}

TEST(GraphDrawTest, TheLegendKeepsClearOfTheUnitInANarrowPlot) {
    GraphModel model;
    model.WindowStart = 1000;
    model.WindowEnd = 1010;
    model.AutoFit = false;
    model.UnitText = QStringLiteral("mV");
    GraphPicture picture;
    picture.ItemLabels[0] = QStringLiteral("Item200");
    picture.UnitCaption = QStringLiteral("单位");
    QImage target(232, 300, QImage::Format_RGB32);
    picture.ReDrawPic(model, GraphLook{}, target);
    EXPECT_FALSE(picture.LegendRects[0].intersects(picture.UnitBox));
}

}  // namespace
