#include "platform/meter/SensorSide.h"
#include "sensor/plots/ExchangeFiles.h"
#include "sensor/windows/PicColorrizeFrm.h"

#include "tests/sensor/link/LinkTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <sys/stat.h>

using platform::meter::ReplyReading;
using platform::meter::SensorFunction;
using platform::ui::Answer;

namespace {

class Plots : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        main->resize(1200, 800);
        main->show();
    }

    // The window's pages take their size and draw.
    static void Settle() { QCoreApplication::processEvents(); }

    void ShowPage(int slot, int page) {
        Form(slot).TabStrip->setCurrentIndex(page - 1);
        Settle();
    }

    static QString Folder() { return testenv::TempFolder(); }

    static QStringList Lines(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    static int PixelsOf(const QImage& image, Colour colour) {
        int count = 0;
        const QRgb rgb = ToQColor(colour).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == rgb) ++count;
        return count;
    }

    // A recording of n ticks of the model 50 x, ended.
    int Recorded(int n) {
        const int slot = AppliedProject();
        Form(slot).RecordAresBtn_MouseClick();
        Tick(slot, n);
        Form(slot).EndAresBtn_MouseClick();
        return slot;
    }
};

QString printed(double v) {
    return PrintedNumberText(v);
}

TEST_F(Plots, ARecordingIsDrawnBrowsedAndExportedLineByLine) {
    auto c = ConnectTo("qt7758");
    const int slot = Recorded(100);
    SensorProjFrm& f = Form(slot);
    ShowPage(slot, 3);
    ASSERT_FALSE(f.ValueImages.Plot.isNull());
    EXPECT_EQ(f.ValueImages.Plot.size(), f.PicTime_Value->size());
    // The plots fill their canvases: only the bar beside them and the time labels under them.
    for (const WavePlot* plot : {f.PicTime_Value, f.PicTime_Meas}) {
        const QWidget* canvas = plot->parentWidget();
        EXPECT_EQ(plot->geometry().right() + 1 + 15, canvas->width());
        EXPECT_EQ(plot->geometry().bottom() + 3 + AxisLabelHeight(), canvas->height());
    }
    EXPECT_GT(PixelsOf(f.ValueImages.Plot, g_ValueView[slot].PointColor), 50);
    EXPECT_GT(PixelsOf(f.MeasImages.Plot, g_MeasView[slot].PointColor), 50);

    // Zoom each plot on its own, then move both through the recording.
    f.OptWave1->setChecked(true);
    f.ZoominHAresBtn_MouseClick();
    EXPECT_EQ(g_ValueView[slot].PointsPerScreen, 31);
    EXPECT_EQ(g_MeasView[slot].PointsPerScreen, 61);
    f.OptWave2->setChecked(true);
    f.ZoomOutHAresBtn_MouseClick();
    EXPECT_EQ(g_MeasView[slot].PointsPerScreen, 121);
    f.HScroll1->setValue(20);
    for (const WaveView* v : {&g_ValueView[slot], &g_MeasView[slot]}) {
        EXPECT_EQ(v->FirstVisible, 20);
        EXPECT_EQ(v->LastVisible, 20 + v->PointsPerScreen - 1);
        EXPECT_DOUBLE_EQ(v->ViewStart, 20);
    }
    const double range = g_MeasMax[slot] - g_MeasMin[slot];
    f.ZoomInVAresBtn_MouseClick();
    EXPECT_EQ(g_MeasView[slot].VZoom, 2);
    EXPECT_EQ(f.FlatScrollBar2->maximum(), 100);
    EXPECT_EQ(f.FlatScrollBar2->value(), 100);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].ValueBottom, g_MeasMin[slot]);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].ValueTop, g_MeasMin[slot] + range / 2);
    f.FlatScrollBar2->setValue(0);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].ValueBottom, g_MeasMax[slot]);
    EXPECT_EQ(g_ValueView[slot].VZoom, 1);

    // The cursor reads the plot under the mouse.
    f.PicTime_Meas_MouseDown(Qt::RightButton, 10, 10);
    EXPECT_TRUE(f.LabMeasX->isHidden());
    f.PicTime_Meas_MouseDown(Qt::LeftButton, 0, 10);
    EXPECT_FALSE(f.LabMeasX->isHidden());
    EXPECT_EQ(f.LabMeasX->text(), QStringLiteral("20.0s"));
    EXPECT_TRUE(f.LabMeasY->text().endsWith(QStringLiteral("V")));
    f.PicTime_Meas_MouseUp();
    EXPECT_TRUE(f.LabMeasX->isHidden());

    // Every line of the export against the recording.
    const QString path = Folder() + QStringLiteral("/run.csv");
    testenv::Ui().expectFile(path, FilterCsv);
    f.exportCom_MouseClick();
    const QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines[0], QStringLiteral("Time(s),V,kg"));
    for (int i = 0; i < 100; ++i) {
        const double reading = ReplyReading(SensorFunction::Dcv, i);
        EXPECT_EQ(lines[i + 1], printed(i) + QLatin1Char(',') + printed(reading) +
                                    QLatin1Char(',') + printed(g_ValueView[slot].Samples[i].Value))
            << i;
        EXPECT_DOUBLE_EQ(g_ValueView[slot].Samples[i].Value, 50 * reading);
    }

    // A replay to its end offers the export of the whole recording once.
    f.ReplayAresBtn_MouseClick();
    ReplayTick(slot, 99);
    testenv::Ui().expectFile(Folder() + QStringLiteral("/replayed"), FilterText);
    ReplayTick(slot);
    EXPECT_FALSE(f.Timer2->Enabled());
    const QStringList text = Lines(Folder() + QStringLiteral("/replayed.txt"));
    ASSERT_EQ(text.size(), 101);
    EXPECT_EQ(text[0], QStringLiteral("Time(s)       V             kg"));
    EXPECT_EQ(text[100].left(14), printed(99).leftJustified(14));
}

// A meter busy for five ticks: those ticks keep their places, so the last sample, measured at
// tick 104, stands at 104 s in the plots and the export; the five are a gap in both, and in the
// replay.
TEST_F(Plots, MissedReadingsLeaveAGapNotAShift) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    ShowPage(slot, 3);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 50);
    c.meter->setBusy(true);
    Tick(slot, 5);
    c.meter->setBusy(false);
    Tick(slot, 50);
    f.EndAresBtn_MouseClick();
    EXPECT_EQ(g_MissedReadings, 5);

    const WaveView& meas = g_MeasView[slot];
    ASSERT_EQ(meas.Count, 105);
    EXPECT_DOUBLE_EQ(meas.Samples[104].Index * meas.Period, 104);
    EXPECT_DOUBLE_EQ(meas.Samples[104].Value, ReplyReading(SensorFunction::Dcv, 104));
    EXPECT_EQ(f.HScroll1->maximum(), 104);

    // The plots join the samples on either side of the gap to nothing: no point of the curve
    // between the columns of samples 49 and 55.
    f.HScroll1->setValue(40);
    const auto column = [&](const WaveView& v, const QImage& plot, int i) {
        return static_cast<int>(
            std::lround((i - v.FirstVisible) * (plot.width() - 1.0) / (v.PointsPerScreen - 1)));
    };
    for (const bool link : {true, false}) {
        for (const auto& [view, images] : {std::pair{&g_MeasView[slot], &f.MeasImages},
                                           std::pair{&g_ValueView[slot], &f.ValueImages}}) {
            view->LinkOn = link;
            DrawWaveMeas(slot);
            DrawWaveValue(slot);
            const QImage& plot = images->Plot;
            const QRgb point = ToQColor(view->PointColor).rgb();
            const auto drawnIn = [&](int from, int to) {
                for (int x = from; x <= to; ++x)
                    for (int y = 0; y < plot.height(); ++y)
                        if (plot.pixel(x, y) == point) return true;
                return false;
            };
            const int before = column(*view, plot, 49);
            const int after = column(*view, plot, 55);
            EXPECT_TRUE(drawnIn(before - 1, before + 1)) << link;
            EXPECT_TRUE(drawnIn(after - 1, after + 1)) << link;
            EXPECT_FALSE(drawnIn(before + 2, after - 2)) << link;
        }
    }

    const QString path = Folder() + QStringLiteral("/gap.csv");
    testenv::Ui().expectFile(path, FilterCsv);
    f.exportCom_MouseClick();
    const QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 106);
    for (int i = 50; i < 55; ++i)
        EXPECT_EQ(lines[i + 1], printed(i) + QStringLiteral(",,")) << i;
    EXPECT_EQ(lines[105], printed(104) + QLatin1Char(',') +
                              printed(ReplyReading(SensorFunction::Dcv, 104)) + QLatin1Char(',') +
                              printed(g_ValueView[slot].Samples[104].Value));

    // The replay passes the gap in its own time, to the last sample at 104 s.
    f.ReplayAresBtn_MouseClick();
    ReplayTick(slot, 104);
    testenv::Ui().expectFile(QString());
    ReplayTick(slot);
    EXPECT_FALSE(f.Timer2->Enabled());
    EXPECT_DOUBLE_EQ(meas.ViewEnd, 104);
}

// A period typed after a recording is for the next one: the recording keeps the times it was
// taken at, one second apart, in its plots, its replay and its export.
TEST_F(Plots, APeriodTypedAfterARecordingTimesOnlyTheNext) {
    auto c = ConnectTo("qt7758");
    const int slot = Recorded(4);
    SensorProjFrm& f = Form(slot);
    const WaveView& meas = g_MeasView[slot];
    const WaveView& value = g_ValueView[slot];
    const double viewEnd = meas.ViewEnd;
    f.TxtSample->setText(QStringLiteral("3"));
    f.TxtSample_LostFocus();
    EXPECT_EQ(f.Timer1->Interval(), 3000);
    for (const WaveView* v : {&meas, &value}) {
        EXPECT_DOUBLE_EQ(v->Period, 1);
        EXPECT_DOUBLE_EQ(v->ViewEnd, viewEnd);
    }
    const QString path = Folder() + QStringLiteral("/taken.csv");
    testenv::Ui().expectFile(path, FilterCsv);
    f.exportCom_MouseClick();
    QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(printed(i) + QLatin1Char(','))) << i;

    f.ReplayAresBtn_MouseClick();
    EXPECT_EQ(f.Timer2->Interval(), 1000);
    ReplayTick(slot, 3);
    EXPECT_DOUBLE_EQ(meas.Samples[meas.Position].Index * meas.Period, 3);
    testenv::Ui().expectFile(QString());
    ReplayTick(slot);
    EXPECT_FALSE(f.Timer2->Enabled());

    // The next recording is taken, drawn and written at the new period.
    testenv::Ui().expectBox(QStringLiteral("Data exists, whether coverage? "), Answer::Yes);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 3);
    f.EndAresBtn_MouseClick();
    EXPECT_DOUBLE_EQ(meas.Period, 3);
    EXPECT_DOUBLE_EQ(value.Period, 3);
    testenv::Ui().expectFile(path, FilterCsv);
    testenv::Ui().expectBox(QStringLiteral("The file has existed"), Answer::OK);
    f.exportCom_MouseClick();
    lines = Lines(path);
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(printed(3 * i) + QLatin1Char(','))) << i;
}

// A first tick whose reading never came draws nothing and leaves no placeholder in the extents:
// readings of 1000.1 to 1000.9 fill the band from their least to their greatest.
TEST_F(Plots, AMissedFirstReadingLeavesTheExtentsToTheReadings) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    c.meter->setBusy(true);
    Tick(slot, 2);
    c.meter->setBusy(false);
    Tick(slot, 6);
    f.EndAresBtn_MouseClick();
    EXPECT_EQ(g_MissedReadings, 2);
    double lo = 1e300, hi = -1e300;
    for (int i = 2; i < 8; ++i) {
        lo = std::min(lo, g_MeasView[slot].Samples[i].Value);
        hi = std::max(hi, g_MeasView[slot].Samples[i].Value);
    }
    ASSERT_LT(lo, hi);
    EXPECT_DOUBLE_EQ(g_MeasMin[slot], lo);
    EXPECT_DOUBLE_EQ(g_MeasMax[slot], hi);
    EXPECT_DOUBLE_EQ(g_ValueMin[slot], 50 * lo);
    EXPECT_DOUBLE_EQ(g_ValueMax[slot], 50 * hi);
    EXPECT_DOUBLE_EQ(g_MeasView[slot].ValueBottom, lo);
    EXPECT_DOUBLE_EQ(g_ValueView[slot].ValueBottom, 50 * lo);
}

// The strip of the time bar stands under the reading plot's canvas, as wide as it, and is shown
// while the recording can be browsed: after End, while paused and after Stop.
TEST_F(Plots, TheTimeBarStripStandsUnderThePlotsWhileTheRecordingCanBeBrowsed) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    ShowPage(slot, 3);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 20);
    EXPECT_FALSE(f.Recordpic->isVisible());
    f.EndAresBtn_MouseClick();
    const QRect strip = f.Recordpic->geometry();
    const QRect canvas = f.PicTime_Meas_Background->geometry();
    EXPECT_TRUE(f.Recordpic->isVisible());
    EXPECT_EQ(strip.left(), canvas.left());
    EXPECT_EQ(strip.width(), canvas.width());
    EXPECT_GT(strip.top(), canvas.bottom());
    EXPECT_EQ(strip.height(), 24);
    EXPECT_EQ(f.HScroll1->geometry(), f.Recordpic->rect());
    EXPECT_TRUE(f.HScroll1->isVisible());

    const std::pair<void (SensorProjFrm::*)(), bool> steps[] = {
        {&SensorProjFrm::ReplayAresBtn_MouseClick, false},
        {&SensorProjFrm::PauseAresBtn_MouseClick, true},
        {&SensorProjFrm::PauseAresBtn_MouseClick, false},
        {&SensorProjFrm::StopAresBtn_MouseClick, true},
    };
    for (const auto& [press, shown] : steps) {
        (f.*press)();
        EXPECT_EQ(f.Recordpic->isVisible(), shown);
    }
}

TEST_F(Plots, VerticalZoomKeepsTheBottomEdgeUnlessTheBarIsPulledDown) {
    auto c = ConnectTo("qt7758");
    const int slot = Recorded(20);
    SensorProjFrm& f = Form(slot);
    f.OptWave1->setChecked(true);
    const WaveView& v = g_ValueView[slot];
    const double min = g_ValueMin[slot];
    const double r = g_ValueMax[slot] - min;
    ASSERT_GT(r, 0);
    const auto band = [&](double bottom, double top) {
        EXPECT_NEAR(v.ValueBottom, min + bottom * r, 1e-9 * r);
        EXPECT_NEAR(v.ValueTop, min + top * r, 1e-9 * r);
    };
    f.ZoomInVAresBtn_MouseClick();
    EXPECT_EQ(f.FlatScrollBar1->maximum(), 100);
    EXPECT_EQ(f.FlatScrollBar1->value(), 100);
    band(0, 0.5);
    f.ZoomInVAresBtn_MouseClick();
    EXPECT_EQ(v.VZoom, 4);
    f.FlatScrollBar1->setValue(150);
    band(0.25, 0.5);
    f.ZoomOutVAresBtn_MouseClick();
    EXPECT_EQ(f.FlatScrollBar1->value(), 100);
    band(0, 0.5);

    f.ZoomInVAresBtn_MouseClick();
    f.FlatScrollBar1->setValue(40);
    band(0.8, 1.05);
    f.ZoomOutVAresBtn_MouseClick();
    EXPECT_EQ(f.FlatScrollBar1->value(), 20);
    band(0.8, 1.3);

    // At the limits nothing changes.
    f.ZoomOutVAresBtn_MouseClick();
    EXPECT_EQ(v.VZoom, 1);
    f.ZoomOutVAresBtn_MouseClick();
    EXPECT_EQ(v.VZoom, 1);
    for (int i = 0; i < 12; ++i)
        f.ZoomInVAresBtn_MouseClick();
    EXPECT_EQ(v.VZoom, 512);
    EXPECT_EQ(f.FlatScrollBar1->maximum(), 25600);
}

// A window's bars and buttons move its own plots, also while another project window is active.
TEST_F(Plots, NavigationActsOnTheWindowsOwnPlots) {
    auto c = ConnectTo("qt7758");
    const int a = Recorded(80);
    const int b = NewProject();
    ASSERT_EQ(main->ActiveProjectSlot(), b);
    Form(a).ReplayAresBtn_MouseClick();
    ReplayTick(a, 70);
    Form(a).PauseAresBtn_MouseClick();
    EXPECT_EQ(Form(a).HScroll1->value(), 9);
    Form(a).HScroll1->setValue(4);
    EXPECT_EQ(g_MeasView[a].FirstVisible, 4);
    EXPECT_EQ(g_ValueView[a].FirstVisible, 4);
    Form(a).OptWave1->setChecked(true);
    Form(a).ZoomOutHAresBtn_MouseClick();
    EXPECT_EQ(g_ValueView[a].PointsPerScreen, 121);
    for (const WaveView* v : {&g_MeasView[b], &g_ValueView[b]}) {
        EXPECT_EQ(v->FirstVisible, 0);
        EXPECT_EQ(v->PointsPerScreen, 61);
    }
}

TEST_F(Plots, TheSampleLimitOffersTheExportOnceWhileTheTickIsHeld) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 3);
    for (WaveView* v : {&g_MeasView[slot], &g_ValueView[slot]}) {
        v->Samples.reserve(MaxRecordSamples);
        for (int i = 3; i < MaxRecordSamples; ++i)
            v->Samples.push_back({static_cast<double>(i), v->Samples[i % 3].Value});
        v->Count = MaxRecordSamples;
        v->Position = MaxRecordSamples - 1;
    }
    int offered = 0;
    testenv::Ui().onFileDialog = [&](const platform::ui::FileDialogRequest& r) {
        ++offered;
        EXPECT_EQ(r.title, QStringLiteral("Export measure datas"));
        EXPECT_TRUE(f.Timer1->Enabled());
        EXPECT_FALSE(f.Timer1->Running());
    };
    const QString path = Folder() + QStringLiteral("/full.txt");
    testenv::Ui().expectFile(path, FilterText);
    Tick(slot);
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(g_Measuring);
    const QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), MaxRecordSamples + 1);
    EXPECT_TRUE(lines.last().startsWith(printed(MaxRecordSamples - 1)));
}

TEST_F(Plots, ReferenceTablesGoOutAndComeBackInBothVariants) {
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    testenv::Ui().expectBox(QStringLiteral("No reference point! "));
    f.ExportAresBtn_MouseClick();
    testenv::Ui().expectBox(QStringLiteral("No measurement data! "));
    f.exportCom_MouseClick();
    EXPECT_TRUE(testenv::Ui().fileRequests().empty());

    const std::vector<Row> rows = {
        {-1.5, 20, true}, {0, 0.001},    {2.25, 1e-9, true, AlgorithmLeast}, {3, 4}, {4, 5}, {5, 6},
        {6, 7e7},         {1.2e8, -3.75}};
    SetRows(slot, rows);
    const RefTable exported = g_RefPoints[slot];
    const QString csv = Folder() + QStringLiteral("/points.csv");
    const QString text = Folder() + QStringLiteral("/points.txt");
    // Through the page's own buttons, which must be enabled and wired. A name typed without an
    // ending takes the chosen filter's.
    testenv::Ui().expectFile(csv, FilterCsv);
    f.ExportAresBtn->click();
    testenv::Ui().expectFile(Folder() + QStringLiteral("/points"), FilterText);
    f.ExportAresBtn_MouseClick();
    EXPECT_EQ(Lines(csv)[0], QStringLiteral(" 8 ,,,"));
    EXPECT_EQ(Lines(text)[0], QStringLiteral(" 8 "));
    EXPECT_EQ(testenv::Ui().fileRequests()[0].title, QStringLiteral("Export reference datas"));

    for (const auto& [path, filter] : {std::pair{csv, FilterCsv}, std::pair{text, FilterText}}) {
        SetRows(slot, {{7, 7, true}});
        const RefTable before = g_RefPoints[slot];
        testenv::Ui().expectFile(path, filter);
        f.ImportAresBtn->click();
        for (int r = 1; r <= MaxRefPoints; ++r) {
            const RefPoint& got = g_RefPoints[slot][r];
            ASSERT_EQ(got.Used, exported[r].Used) << r;
            EXPECT_EQ(got.X, exported[r].X) << r;
            EXPECT_EQ(got.Y, exported[r].Y) << r;
            EXPECT_EQ(got.SegmentPoint, exported[r].SegmentPoint) << r;
            EXPECT_EQ(got.Algorithm, exported[r].Algorithm) << r;
        }
        EXPECT_EQ(g_RefPointsUndo[slot][1].X, before[1].X);
        EXPECT_TRUE(f.UndoAresBtn->isEnabled());
        EXPECT_FALSE(f.RedoAresBtn->isEnabled());
        EXPECT_EQ(f.EditDataView->topLevelItemCount(), 8);
    }

    // A damaged file changes nothing: not the table, its undo copy or the buttons.
    QFile damaged(Folder() + QStringLiteral("/damaged.CSV"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("3,,,\r\n1,2,True,0\r\n2,3,False,0\r\n3,4,Yes,0\r\n");
    damaged.close();
    f.UndoAresBtn->setEnabled(false);
    const RefTable table = g_RefPoints[slot];
    const RefTable undo = g_RefPointsUndo[slot];
    testenv::Ui().expectFile(damaged.fileName(), FilterCsv);
    testenv::Ui().expectBox(QStringLiteral("Description of the segment points is incorrect! "));
    f.ImportAresBtn_MouseClick();
    for (int r = 1; r <= MaxRefPoints; ++r) {
        EXPECT_EQ(g_RefPoints[slot][r].X, table[r].X);
        EXPECT_EQ(g_RefPointsUndo[slot][r].X, undo[r].X);
    }
    EXPECT_FALSE(f.UndoAresBtn->isEnabled());

    // An existing file is replaced only when the user agrees; a failed write is reported.
    testenv::Ui().expectFile(csv, FilterCsv);
    testenv::Ui().expectBox(QStringLiteral("The file has existed, whether replace it? "),
                            Answer::Cancel);
    SetRows(slot, {{1, 1, true}});
    f.ExportAresBtn_MouseClick();
    EXPECT_EQ(Lines(csv)[0], QStringLiteral(" 8 ,,,"));
    testenv::Ui().expectFile(Folder() + QStringLiteral("/missing/points.csv"), FilterCsv);
    testenv::Ui().expectBox(QStringLiteral("Save data unsuccessfully!"));
    f.ExportAresBtn_MouseClick();
}

QString WrittenFile(const QString& name, const QByteArray& bytes) {
    const QString path = testenv::TempFolder() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// In Chinese the table and measured-data dialogs name their file types in Chinese, as the project
// dialogs do, and a name typed without an ending still takes the chosen type's.
TEST_F(Plots, InChineseTheExchangeDialogsNameTheirFileTypesInChinese) {
    auto c = ConnectTo("qt7758");
    main->mnuHelpLang_Chinese_Click();
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    f.RecordAresBtn_MouseClick();
    Tick(slot, 2);
    f.EndAresBtn_MouseClick();
    testenv::Ui().expectFile(Folder() + QStringLiteral("/table"), FilterText);
    f.ExportAresBtn_MouseClick();
    testenv::Ui().expectFile(Folder() + QStringLiteral("/table.txt"), FilterText);
    f.ImportAresBtn_MouseClick();
    testenv::Ui().expectFile(Folder() + QStringLiteral("/measured"), FilterCsv);
    f.exportCom_MouseClick();
    ASSERT_EQ(testenv::Ui().fileRequests().size(), 3u);
    for (const auto& request : testenv::Ui().fileRequests())
        EXPECT_EQ(request.filter,
                  QStringLiteral("CSV文件(.CSV) (*.CSV *.csv);;文本文件(.txt)(T) (*.txt *.TXT)"))
            << request.title.toStdString();
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/measured.CSV")));
    EXPECT_EQ(f.EditDataView->topLevelItemCount(), 2);
}

TEST_F(Plots, EveryImportThatTakesNoTableSaysWhyInOneBox) {
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    SetRows(slot, {{7, 7, true}});
    const struct {
        QString path;
        int filter;
        const char* box;
    } cases[] = {
        {WrittenFile("empty.CSV", ""), FilterCsv, "the first line is the number of reference"},
        {WrittenFile("short.CSV", "3,,,\r\n1,2,True,0\r\n"), FilterCsv,
         "The file holds fewer reference points than its first line says! "},
        {WrittenFile("cut.CSV", "2,,,\r\n1,2,True,0\r\n2,3,Fa"), FilterCsv,
         "fewer reference points"},
        {WrittenFile("other.txt", " 1 ,,,\r\n 1 , 2 ,True, 0 \r\n"), FilterText,
         "the first line is the number of reference"},
        {WrittenFile("word.CSV", "2,,,\r\n1,2,True,0\r\nabc,3,False,0\r\n"), FilterCsv,
         "Line 3: The input or output value is not a number! "},
        {WrittenFile("twice.CSV", "2,,,\r\n1,2,True,0\r\n1,3,False,0\r\n"), FilterCsv,
         "Line 3: One reference dot has two value! "},
        {WrittenFile("huge.CSV", "2,,,\r\n1,2,True,0\r\n1E+306,3,False,0\r\n"), FilterCsv,
         "Line 3: The input or output value is out of range (0, or 1E-9 to 1.2E8 in size)! "},
        {Folder() + QStringLiteral("/gone.CSV"), FilterCsv, "The file does not exist! "},
        {Folder() + QStringLiteral("/gone/points.CSV"), FilterCsv, "The file does not exist! "},
    };
    for (const auto& c : cases) {
        testenv::Ui().expectFile(c.path, c.filter);
        testenv::Ui().expectBox(QString::fromUtf8(c.box));
        f.ImportAresBtn_MouseClick();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0) << c.path.toStdString();
        EXPECT_EQ(g_RefPoints[slot][1].X, 7);
        EXPECT_FALSE(g_RefPoints[slot][2].Used);
        EXPECT_FALSE(f.UndoAresBtn->isEnabled());
    }
    EXPECT_EQ(testenv::Ui().boxes().size(), std::size(cases));
}

// A DC-current table from a file is held to the connected meter's input limit as the point editor
// holds a typed one: on the QT7768 an input over 0.22 A refuses the file and names its line, on the
// QT7758 the same file comes in whole.
TEST_F(Plots, AnImportTakesOnlyInputsTheConnectedMeterMeasures) {
    const QString path =
        WrittenFile("amps.CSV", "3,,,\r\n0,0,True,0\r\n.5,1,False,0\r\n3,2,False,0\r\n");
    const struct {
        const char* kind;
        int lang;
        const char* box;  // none: the table is taken
    } cases[] = {
        {"qt7768", 1, "Line 3: The input value is over the instrument's input limit (0.22 A)! "},
        {"qt7768", 0, "第3行: 输入值超出仪器的输入上限（0.22 A）! "},
        {"qt7758", 1, nullptr},
    };
    for (const auto& c : cases) {
        auto link = ConnectTo(c.kind);
        const int slot = NewProject(Choice("DCI", "A"));
        SensorProjFrm& f = Form(slot);
        SetRows(slot, {{0.1, 7, true}});
        g_CurrentLang = c.lang;
        const std::size_t shown = testenv::Ui().boxes().size();
        testenv::Ui().expectFile(path, FilterCsv);
        if (c.box) testenv::Ui().expectBox(QString::fromUtf8(c.box));
        f.ImportAresBtn_MouseClick();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0) << c.kind;
        EXPECT_EQ(testenv::Ui().boxes().size() - shown, c.box ? 1u : 0u) << c.kind;
        if (c.box) {
            EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 1) << c.kind;
            EXPECT_EQ(g_RefPoints[slot][1].X, 0.1) << c.kind;
            EXPECT_FALSE(f.UndoAresBtn->isEnabled()) << c.kind;
        } else {
            EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 3) << c.kind;
            EXPECT_EQ(g_RefPoints[slot][3].X, 3) << c.kind;
        }
        g_CurrentLang = 1;
    }
}

TEST_F(Plots, TheImportReadsTheFileChosenWhateverItsEnding) {
    const int slot = NewProject();
    const QString chosen = WrittenFile("points.dat", "2,,,\r\n1,2,True,0\r\n3,4,False,0\r\n");
    WrittenFile("points.CSV", "2,,,\r\n5,6,True,0\r\n7,8,False,0\r\n");
    testenv::Ui().expectFile(chosen, FilterCsv);
    Form(slot).ImportAresBtn_MouseClick();
    EXPECT_EQ(g_RefPoints[slot][1].X, 1);
    EXPECT_EQ(g_RefPoints[slot][2].Y, 4);
}

// A file that is not there is named as such, in the user's language.
TEST_F(Plots, AnImportOfAFileThatIsNotThereSaysSo) {
    const int slot = NewProject();
    for (const auto& [lang, box] :
         {std::pair{1, "The file does not exist! "}, std::pair{0, "文件不存在! "}}) {
        g_CurrentLang = lang;
        testenv::Ui().expectFile(Folder() + QStringLiteral("/gone.CSV"), FilterCsv);
        testenv::Ui().expectBox(QString::fromUtf8(box));
        Form(slot).ImportAresBtn_MouseClick();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0) << box;
    }
}

// A table file longer than any table is read up to the count line and the points a table takes:
// the first 500 of a well-formed file of 40,000 points come in, in either variant.
TEST_F(Plots, ALongTableFileGivesItsFirstFiveHundredPoints) {
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    constexpr int kPoints = 40000;
    for (const int filter : {FilterCsv, FilterText}) {
        QByteArray text = " 40000 ";
        text += filter == FilterCsv ? ",,,\r\n" : "\r\n";
        for (int i = 1; i <= kPoints; ++i) {
            const QByteArray x = " " + QByteArray::number(i) + " ";
            const QByteArray y = " " + QByteArray::number(i * 0.25 + 1000, 'f', 6) + " ";
            text += filter == FilterCsv
                        ? x + "," + y + ",False, 1 \r\n"
                        : x.leftJustified(14, ' ') + y.leftJustified(14, ' ') +
                              QByteArray("False").leftJustified(14, ' ') + " 1 \r\n";
        }
        ASSERT_GT(text.size(), 1'250'000);
        const QString path = WrittenFile(filter == FilterCsv ? "long.CSV" : "long.txt", text);

        testenv::Ui().expectFile(path, filter);
        f.ImportAresBtn_MouseClick();
        EXPECT_TRUE(testenv::Ui().boxes().empty()) << filter;
        EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), MaxRefPoints) << filter;
        EXPECT_EQ(g_RefPoints[slot][1].X, 1);
        EXPECT_EQ(g_RefPoints[slot][MaxRefPoints].X, MaxRefPoints);
        EXPECT_EQ(g_RefPoints[slot][MaxRefPoints].Y, MaxRefPoints * 0.25 + 1000);
        EXPECT_EQ(g_RefPoints[slot][MaxRefPoints].Algorithm, AlgorithmLeast);
        SetRows(slot, {{7, 7, true}});
    }
}

// What is bounded is what is read: a table is taken from its lines however much follows them,
// but a pipe, a device, a folder, or a table whose own lines run past any sensible length is
// refused, without waiting and without filling memory.
TEST_F(Plots, AnImportRefusesWhatNoTableCanBeWithoutWaitingOrFillingMemory) {
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    SetRows(slot, {{7, 7, true}});
    const QString pipe = Folder() + QStringLiteral("/pipe.CSV");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray padding(MaxRefPointFileBytes, ' ');
    // A table of one point whose second point line, or whose only point line, never ends within
    // any sensible length.
    const QString longLine = WrittenFile(
        "longline.CSV", " 2 ,,,\r\n 1 , 2 ,True, 0 \r\n" + padding + " 3 , 4 ,False, 0 \r\n");
    const QString longFirst = WrittenFile("longfirst.CSV", padding + " 1 ,,,\r\n");
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), Folder(), longLine, longFirst}) {
        testenv::Ui().expectFile(path, FilterCsv);
        testenv::Ui().expectBox(QStringLiteral("The file is too large or is not a regular file! "));
        f.ImportAresBtn_MouseClick();
        EXPECT_EQ(g_RefPoints[slot][1].X, 7) << path.toStdString();
        EXPECT_FALSE(f.UndoAresBtn->isEnabled());
    }

    // A table of one point, padded far beyond what any table needs: the padding is never read.
    const QString padded = WrittenFile("padded.CSV", " 1 ,,,\r\n 1 , 2 ,True, 0 \r\n" + padding);
    testenv::Ui().expectFile(padded, FilterCsv);
    f.ImportAresBtn_MouseClick();
    EXPECT_EQ(g_RefPoints[slot][1].X, 1);
    EXPECT_EQ(LastRefPointIndex(g_RefPoints[slot]), 1);
}

TEST_F(Plots, TheReferencePictureIsDrawnAndSavedAsABitmap) {
    const int slot = AppliedProject();
    SensorProjFrm& f = Form(slot);
    ShowPage(slot, 1);
    ASSERT_FALSE(f.RefPicture.Plot.isNull());
    // The picture fills its canvas but for the room its labels take.
    EXPECT_EQ(f.PicRef->geometry().right() + 1 + 16, f.PicRefBack->width());
    EXPECT_EQ(f.PicRef->geometry().bottom() + 3 + AxisLabelHeight(), f.PicRefBack->height());
    EXPECT_GT(PixelsOf(f.RefPicture.Plot, g_RefCurve[slot].LinePointColor), f.PicRef->width());
    EXPECT_EQ(PixelsOf(f.RefPicture.Plot, g_RefCurve[slot].SegmentPointColor), 9);

    // The grid box redraws the grid and the curve over it.
    f.ChkGridRef->setChecked(false);
    const int withoutGrid = PixelsOf(f.RefPicture.Plot, g_RefCurve[slot].GridColor);
    f.ChkGridRef->setChecked(true);
    EXPECT_GT(PixelsOf(f.RefPicture.Plot, g_RefCurve[slot].GridColor), withoutGrid);
    EXPECT_EQ(PixelsOf(f.RefPicture.Plot, g_RefCurve[slot].SegmentPointColor), 9);

    // A name typed without an ending takes the filter's.
    const QString path = Folder() + QStringLiteral("/pic.bmp");
    testenv::Ui().expectFile(Folder() + QStringLiteral("/pic"));
    f.ExportPicAresBtn_MouseClick();
    QImage saved;
    ASSERT_TRUE(saved.load(path, "BMP"));
    EXPECT_EQ(saved.size(), f.PicRefBack->size());
    EXPECT_EQ(saved.convertToFormat(SurfaceFormat).copy(f.PicRef->geometry()), f.RefPicture.Plot);

    // Cancel at the replace question leaves the old file as it was.
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    f.ChkGridRef->setChecked(false);
    testenv::Ui().expectFile(path);
    testenv::Ui().expectBox(QStringLiteral("The file has existed, whether replace it? "),
                            Answer::Cancel);
    f.ExportPicAresBtn_MouseClick();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// The reference page names the units of the picture's axes. Its labels give the scale of a table
// applied; before that, and for a standard sensor, which has no table, the picture has no scale
// and shows no labels.
TEST_F(Plots, TheReferencePageNamesItsUnitsAndMakesUpNoScale) {
    // What is written under the picture (X labels) and left of it (Y labels).
    const auto labelPixels = [this](int slot) {
        const RefImages& im = Form(slot).RefPicture;
        const QRgb back = ToQColor(im.CanvasBack).rgb();
        const auto written = [&](const QRect& area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (im.Canvas.pixel(x, y) != back) ++count;
            return count;
        };
        const QRect all = im.Canvas.rect();
        return std::pair{written(all.adjusted(0, im.PlotRect.bottom() + 1, 0, 0)),
                         written(all.adjusted(0, 0, im.PlotRect.left() - all.width(), 0))};
    };
    auto c = ConnectTo("qt7768");
    const int slot = NewProject(Choice("DCV", "mV"));
    SensorProjFrm& f = Form(slot);
    ShowPage(slot, 1);
    EXPECT_TRUE(f.LabXUnit->isVisible());
    EXPECT_TRUE(f.LabYUnit->isVisible());
    EXPECT_EQ(f.LabXUnit->text(), QStringLiteral("X:  mV"));
    EXPECT_EQ(f.LabYUnit->text(), QStringLiteral("Y:  kg"));
    EXPECT_EQ(labelPixels(slot), (std::pair{0, 0}));

    SetRows(slot, {{0, 0, true}, {2, 100}});
    main->mnuPopEditDataApply_Click();
    const auto [x, y] = labelPixels(slot);
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);

    const int standard = NewProject(Choice("RTD", "F", "RTD-4WR"));
    ASSERT_TRUE(g_SensorProj[standard].StdSensor);
    Form(standard).RecordAresBtn_MouseClick();
    Tick(standard, 2);
    Form(standard).EndAresBtn_MouseClick();
    ShowPage(standard, 1);
    EXPECT_TRUE(Form(standard).LabXUnit->isVisible());
    EXPECT_EQ(labelPixels(standard), (std::pair{0, 0}));
}

// A table whose curve cannot be drawn is refused with a message; no project is closed.
TEST_F(Plots, ACurveThatCannotBeDrawnClosesNoProject) {
    const int other = NewProject();
    const int slot = NewProject();
    ShowPage(slot, 1);
    SetRows(slot, {{1, 1, true}, {1, 2}});
    testenv::Ui().expectBox(QStringLiteral("The reference curve of this table can not be drawn! "));
    main->mnuPopEditDataApply_Click();
    EXPECT_TRUE(g_ProjectUsed[slot]);
    EXPECT_TRUE(g_ProjectUsed[other]);
    EXPECT_NE(g_ProjectForms[slot], nullptr);
}

TEST_F(Plots, ColourDialogsApplyCancelAndClose) {
    const int slot = NewProject();
    SensorProjFrm& f = Form(slot);
    ShowPage(slot, 3);
    const Colour grid = g_ValueView[slot].GridColor;
    f.OptWave1->setChecked(true);
    testenv::Ui().expectModal([&](QDialog& d) {
        auto& dialog = dynamic_cast<PicColorrizeFrm&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Color Setting"));
        EXPECT_EQ(dialog.Swatches[3].Frame->title(), QStringLiteral("Dot Color"));
        testenv::Ui().expectColour(QColor(255, 0, 0));
        dialog.Swatch_Click(0);
        EXPECT_EQ(g_ValueView[slot].GridColor, grid);  // only on the dialog
        dialog.ComApply_Click();
        EXPECT_EQ(g_ValueView[slot].GridColor, 0xFFu);
        EXPECT_GT(PixelsOf(f.ValueImages.Plot, 0xFF), 100);
        dialog.ComCancel_Click();
        return dialog.result();
    });
    f.ColorAresBtn_MouseClick();
    EXPECT_EQ(g_ValueView[slot].GridColor, grid);
    EXPECT_EQ(PixelsOf(f.ValueImages.Plot, 0xFF), 0);

    // The reading plot's dialog; its close box keeps what the record holds.
    f.OptWave2->setChecked(true);
    testenv::Ui().expectModal([&](QDialog& d) {
        auto& dialog = dynamic_cast<PicColorrizeFrm&>(d);
        EXPECT_EQ(dialog.Swatches[3].Frame->title(), QStringLiteral("Measure Dot Color"));
        EXPECT_EQ(dialog.Swatches[2].Value, 0xFFFFFFu);
        testenv::Ui().expectColour(std::nullopt);
        dialog.Swatch_Click(2);
        EXPECT_EQ(dialog.Swatches[2].Value, 0xFFFFFFu);
        testenv::Ui().expectColour(QColor(0, 0, 255));
        dialog.Swatch_Click(2);
        dialog.reject();
        return dialog.result();
    });
    f.ColorAresBtn_MouseClick();
    EXPECT_EQ(g_MeasView[slot].OrdinateColor, 0xFFFFFFu);

    // With neither plot chosen the button opens nothing.
    f.OptWave1->setAutoExclusive(false);
    f.OptWave2->setAutoExclusive(false);
    f.OptWave1->setChecked(false);
    f.OptWave2->setChecked(false);
    f.ColorAresBtn_MouseClick();

    // The reference colours redraw labels and grid without a curve for a table of one point.
    SetRows(slot, {{1, 1, true}});
    testenv::Ui().expectModal([&](QDialog& d) {
        auto& dialog = dynamic_cast<PicColorrizeFrm&>(d);
        EXPECT_EQ(dialog.Swatches.size(), 6u);
        testenv::Ui().expectColour(QColor(0, 128, 0));
        dialog.Swatch_Click(0);
        dialog.ComOK_Click();
        return dialog.result();
    });
    f.ColorRfAresBtn_MouseClick();
    EXPECT_EQ(g_RefCurve[slot].GridColor, 0x8000u);
}

}  // namespace
