// The plots' part of the project window: its pictures and their layout, the navigation of the
// time plots, the colour dialogs, and the import and export of reference tables, measured data
// and the reference picture.

#include "platform/files/FileInput.h"
#include "platform/files/FileOutput.h"
#include "platform/ui/Ui.h"
#include "sensor/link/Measurement.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorProjectFile.h"
#include "sensor/model/StringFunction.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/plots/ExchangeFiles.h"
#include "sensor/plots/PageLayout.h"
#include "sensor/plots/PlotNavigation.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/PicColorrizeFrm.h"
#include "sensor/windows/RefPointRules.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// A widget that tells its owner when it changes size.
class ResizeHost : public QWidget {
public:
    // Calls resized after every size change of the widget.
    explicit ResizeHost(std::function<void()> resized, QWidget* parent)
        : QWidget(parent), resized_(std::move(resized)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base handler runs first, so the callback sees the new size.
        QWidget::resizeEvent(event);
        resized_();
    }

private:
    std::function<void()> resized_;
};

void exclaim(const char* english, const char* chinese) {
    // A message box with an exclamation icon, in the current language.
    MsgBox(LangText(english, chinese), Buttons::OK, Icon::Exclamation);
}

void refuseTooLarge() {
    exclaim("The file is too large or is not a regular file! ", "文件过大或不是普通文件! ");
}

// Why an import takes no table: the line at fault leads every refusal of a point. The limit is the
// meter's, in the project's input unit.
QString importRefusal(const RefPointImport& in, double inputLimit, const QString& inUnit) {
    const QString line = LangText("Line %1: ", "第%1行: ").arg(in.line);
    switch (in.result) {
        case RefPointImport::Accepted:
            // Accepted has no refusal and falls through to the empty string at the end.
            break;
        case RefPointImport::BadCount:
            // The count and the completeness concern the whole file, so these two refusals carry
            // no line prefix.
            return LangText(
                "File format is not correct, the first line is the number of reference points! ",
                "文件格式不正确，第一行应为参考点个数! ");
        case RefPointImport::BadNumber:
            return line + LangText("The input or output value is not a number! ",
                                   "输入值或输出值不是数字! ");
        case RefPointImport::OutOfRange:
            return line + LangText(
                              "The input or output value is out of range (0, or 1E-9 to "
                              "1.2E8 in size)! ",
                              "输入值或输出值超出范围（应为0，或绝对值在1E-9到1.2E8之间）! ");
        case RefPointImport::OverLimit:
            return line + LangText(
                              "The input value is over the instrument's input limit (%1 "
                              "%2)! ",
                              "输入值超出仪器的输入上限（%1 %2）! ")
                              .arg(QString::number(inputLimit), inUnit);
        case RefPointImport::RepeatedInput:
            return line + LangText("One reference dot has two value! ", "一个参考点有两个值! ");
        case RefPointImport::BadSegment:
            return line + LangText("Description of the segment points is incorrect! ",
                                   "分段点描述不正确! ");
        case RefPointImport::BadAlgorithm:
            return line + LangText("Algorithm type incorrect! ", "算法类型不正确! ");
        case RefPointImport::Incomplete:
            return LangText("The file holds fewer reference points than its first line says! ",
                            "文件中的参考点少于第一行给出的个数! ");
    }
    return QString();
}

// False when the user keeps an existing file.
bool mayReplace(const QString& path) {
    // A new path needs no question; an existing file is replaced only after OK.
    if (!QFileInfo::exists(path)) return true;
    return MsgBox(LangText("The file has existed, whether replace it? ", "文件已存在，是否替换? "),
                  Buttons::OKCancel, Icon::None, LangText("Warning", "警告")) == Answer::OK;
}

void reportSaveFailure() {
    exclaim("Save data unsuccessfully!", "保存数据失败!");
}

QLabel* cursorLabel(QWidget* plot) {
    auto* label = new QLabel(plot);
    label->setVisible(false);
    label->setAutoFillBackground(false);
    // Mouse events pass through the label to the plot under it, so a drag keeps reaching the
    // plot's handlers.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void place(QWidget* w, const QRect& r) {
    // Geometry is set only for a rectangle Placeable accepts; otherwise the widget keeps its last
    // geometry.
    if (Placeable(r)) w->setGeometry(r);
}

void makeSurfaces(WaveImages& im, const QRect& canvas, const QRect& plot) {
    // expandedTo keeps each image at least 1x1: a plot laid out 0 by 40 gets a 1 by 40 image.
    im.Canvas = QImage(canvas.size().expandedTo(QSize(1, 1)), SurfaceFormat);
    im.Plot = QImage(plot.size().expandedTo(QSize(1, 1)), SurfaceFormat);
    // CurveDC takes Plot's size, including that 1x1 floor.
    im.CurveDC = QImage(im.Plot.size(), SurfaceFormat);
    // PlotRect keeps the plot's place within its canvas.
    im.PlotRect = plot;
}

}  // namespace

// --- Pictures and layout -------------------------------------------------------------------------

QWidget* SensorProjFrm::CreateMeasurePlots() {
    // Each resize of the plot area lays out the measurement page again and rebuilds its images.
    measurePlots_ = new ResizeHost([this] { ArrangeMeasurePage(); }, MeasWavePic);
    QWidget* area = measurePlots_;
    PicTime_Value_Background = new PictureBox(area);
    PicTime_Meas_Background = new PictureBox(area);
    // The pictures hold pointers to the member images. DeleteWaveBuffers assigns new contents to
    // those same members, so the pointers stay valid across rebuilds.
    PicTime_Value_Background->Image = &ValueImages.Canvas;
    PicTime_Meas_Background->Image = &MeasImages.Canvas;
    // Each plot is a child of its background, so its geometry is relative to the canvas.
    PicTime_Value = new WavePlot(PicTime_Value_Background);
    PicTime_Meas = new WavePlot(PicTime_Meas_Background);
    PicTime_Value->Image = &ValueImages.Plot;
    PicTime_Meas->Image = &MeasImages.Plot;
    LabValX = cursorLabel(PicTime_Value);
    LabValY = cursorLabel(PicTime_Value);
    LabMeasX = cursorLabel(PicTime_Meas);
    LabMeasY = cursorLabel(PicTime_Meas);
    FlatScrollBar1 = new QScrollBar(Qt::Vertical, PicTime_Value_Background);
    FlatScrollBar2 = new QScrollBar(Qt::Vertical, PicTime_Meas_Background);
    FlatScrollBar1->setVisible(false);
    FlatScrollBar2->setVisible(false);
    // The strip under the plots holds the time bar; showing it shows the bar.
    Recordpic->setParent(area);
    Recordpic->setText(QString());
    HScroll1->setParent(Recordpic);
    HScroll1->setVisible(true);
    // With this minimum size, the page's scroll area scrolls instead of squeezing the plots below
    // it.
    area->setMinimumSize(LeastMeasureArea(AxisLabelHeight()));
    return area;
}

void SensorProjFrm::CreatePlotControls() {
    // Reference page: the picture, its colour and picture-export buttons beside the grid box.
    refArea_ = new ResizeHost([this] { ArrangeRefPage(); }, SpecifyCurvePic);
    // The same floor keeps the reference picture from being squeezed; the page scrolls instead.
    refArea_->setMinimumSize(LeastRefArea(AxisLabelHeight()));
    PicRefBack = new PictureBox(refArea_);
    PicRef = new PictureBox(PicRefBack);
    PicRefBack->Image = &RefPicture.Canvas;
    PicRef->Image = &RefPicture.Plot;
    ColorRfAresBtn = new QPushButton(SpecifyCurvePic);
    ExportPicAresBtn = new QPushButton(SpecifyCurvePic);
    NameControls({{ColorRfAresBtn, "ColorRfAresBtn"},
                  {ExportPicAresBtn, "ExportPicAresBtn"},
                  {exportCom, "exportCom"}});
    // The column holds the grid row at 0 with a stretch after it. The button row goes in at 1 and
    // the picture at 2 with stretch factor 1, ahead of that stretch.
    if (auto* column = qobject_cast<QBoxLayout*>(SpecifyCurvePic->layout())) {
        auto* row = new QHBoxLayout;
        row->addWidget(ColorRfAresBtn);
        row->addWidget(ExportPicAresBtn);
        row->addStretch();
        column->insertLayout(1, row);
        column->insertWidget(2, refArea_, 1);
    }

    // toggled also fires for the button being turned off; only the one turned on acts.
    connect(OptWave1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) OptWave1_Click();
    });
    connect(OptWave2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) OptWave2_Click();
    });
    // toggled fires only on a change of state, so setChecked with the same value runs no handler.
    connect(ChkGrid, &QCheckBox::toggled, this, [this] { ChkGrid_Click(); });
    connect(ChkLink, &QCheckBox::toggled, this, [this] { ChkLink_Click(); });
    connect(ChkGridRef, &QCheckBox::toggled, this, [this] { ChkGridRef_Click(); });
    connect(FlatScrollBar1, &QScrollBar::valueChanged, this, [this] { FlatScrollBar1_Change(); });
    connect(FlatScrollBar2, &QScrollBar::valueChanged, this, [this] { FlatScrollBar2_Change(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    // Wires a button's click to a member handler of this window.
    const auto click = [this](QPushButton* b, void (SensorProjFrm::*handler)()) {
        connect(b, &QPushButton::clicked, this, handler);
    };
    click(ZoominHAresBtn, &SensorProjFrm::ZoominHAresBtn_MouseClick);
    click(ZoomOutHAresBtn, &SensorProjFrm::ZoomOutHAresBtn_MouseClick);
    click(ZoomInVAresBtn, &SensorProjFrm::ZoomInVAresBtn_MouseClick);
    click(ZoomOutVAresBtn, &SensorProjFrm::ZoomOutVAresBtn_MouseClick);
    click(ColorAresBtn, &SensorProjFrm::ColorAresBtn_MouseClick);
    click(ColorRfAresBtn, &SensorProjFrm::ColorRfAresBtn_MouseClick);
    click(ExportPicAresBtn, &SensorProjFrm::ExportPicAresBtn_MouseClick);

    // The plots' mouse callbacks go to the named handlers; move and up drop the button they carry.
    PicTime_Value->MouseDown = [this](Qt::MouseButton b, int x, int y) {
        PicTime_Value_MouseDown(b, x, y);
    };
    PicTime_Value->MouseMove = [this](Qt::MouseButton, int x, int y) {
        PicTime_Value_MouseMove(x, y);
    };
    PicTime_Value->MouseUp = [this](Qt::MouseButton) { PicTime_Value_MouseUp(); };
    PicTime_Meas->MouseDown = [this](Qt::MouseButton b, int x, int y) {
        PicTime_Meas_MouseDown(b, x, y);
    };
    PicTime_Meas->MouseMove = [this](Qt::MouseButton, int x, int y) {
        PicTime_Meas_MouseMove(x, y);
    };
    PicTime_Meas->MouseUp = [this](Qt::MouseButton) { PicTime_Meas_MouseUp(); };
}

void SensorProjFrm::LoadPlotCaptions(int language) {
    if (language != 0 && language != 1) return;
    ColorRfAresBtn->setText(CaptionText("Color Setting", "颜色设置", language));
    ExportPicAresBtn->setText(CaptionText("Export Picture", "导出图片", language));
    exportCom->setText(CaptionText("Export", "导出", language));
    OptWave1->setText(CaptionText("Wave1", "波形1", language));
    OptWave2->setText(CaptionText("Wave2", "波形2", language));
    ChkGrid->setText(CaptionText("   Grid", "   网格", language));
    ChkLink->setText(CaptionText("   Link", "   连线", language));
    ChkGridRef->setText(CaptionText("   Grid", "   网格", language));
}

void SensorProjFrm::ArrangeMeasurePage() {
    // The plot area stands right of the control column, which the window lays out itself.
    const MeasurePageLayout l = ::ArrangeMeasurePage(measurePlots_->width() + ControlColumnWidth,
                                                     measurePlots_->height(), AxisLabelHeight());
    // Page rectangles are moved left by the column width into the plot area's coordinates. Plots
    // and bars are placed unshifted because they are relative to their canvases.
    const QPoint shift(-ControlColumnWidth, 0);
    place(PicTime_Value_Background, l.ValueCanvas.translated(shift));
    place(PicTime_Meas_Background, l.MeasCanvas.translated(shift));
    // The layout's step is stored in the slot's value view as ShowFlag.
    g_ValueView[Slot()].ShowFlag = static_cast<std::int16_t>(l.Step);
    place(PicTime_Value, l.ValuePlot);
    place(PicTime_Meas, l.MeasPlot);
    place(Recordpic, l.Strip.translated(shift));
    // The time bar, a child of the strip, fills the strip from its top-left corner.
    place(HScroll1, QRect(QPoint(0, 0), l.Strip.size()));
    place(FlatScrollBar1, l.ValueBar);
    place(FlatScrollBar2, l.MeasBar);
    // Images are rebuilt only after placing, since makeSurfaces reads the new geometry; both plots
    // are then redrawn into them.
    DeleteWaveBuffers();
    CreateWaveBuffers();
    DrawWaveValue(Slot());
    DrawWaveMeas(Slot());
}

void SensorProjFrm::ArrangeRefPage() {
    const RefPageLayout l = ::ArrangeRefPage(refArea_->width() + ControlColumnWidth,
                                             refArea_->height(), AxisLabelHeight());
    // Only the canvas is shifted; PicRef is a child of PicRefBack, so its rectangle is already
    // relative to it.
    place(PicRefBack, l.Canvas.translated(-ControlColumnWidth, 0));
    place(PicRef, l.Plot);
    DeleteRefBuffers();
    CreateRefBuffers();
    DrawRefLabels();
    DrawRefGridOnly();
    // The curve is redrawn without any message, and only for an applied table.
    if (g_ProjInfo[Slot()].CurveApplied) DrawRefCurve(false);
}

void SensorProjFrm::CreateWaveBuffers() {
    // Each canvas image covers the whole background, and PlotRect marks the plot's rectangle
    // inside it.
    makeSurfaces(ValueImages, PicTime_Value_Background->rect(), PicTime_Value->geometry());
    makeSurfaces(MeasImages, PicTime_Meas_Background->rect(), PicTime_Meas->geometry());
}

void SensorProjFrm::DeleteWaveBuffers() {
    // Default-constructed images replace the old ones before the new sizes are allocated.
    ValueImages = WaveImages{};
    MeasImages = WaveImages{};
}

void SensorProjFrm::CreateRefBuffers() {
    // Same 1x1 floor as the wave images; MemDC matches the plot image's size.
    RefPicture.Canvas = QImage(PicRefBack->size().expandedTo(QSize(1, 1)), SurfaceFormat);
    RefPicture.Plot = QImage(PicRef->size().expandedTo(QSize(1, 1)), SurfaceFormat);
    RefPicture.MemDC = QImage(RefPicture.Plot.size(), SurfaceFormat);
    RefPicture.PlotRect = PicRef->geometry();
}

void SensorProjFrm::DeleteRefBuffers() {
    RefPicture = RefImages{};
}

void SensorProjFrm::RedrawWave(bool valuePlot) {
    const int slot = Slot();
    WaveImages& images = valuePlot ? ValueImages : MeasImages;
    // Draws the chosen plot from its slot's view into its images, then schedules a repaint of the
    // background and tells the plot its image was redrawn.
    DrawWavePicture(images, valuePlot ? g_ValueView[slot] : g_MeasView[slot]);
    (valuePlot ? PicTime_Value_Background : PicTime_Meas_Background)->update();
    (valuePlot ? PicTime_Value : PicTime_Meas)->Redrawn();
}

void SensorProjFrm::DrawRefLabels() {
    const RefCurve& c = g_RefCurve[Slot()];
    // Axis labels from the slot's curve ranges and colours go onto the canvas around PlotRect.
    DrawRefAxisLabels(RefPicture.Canvas, RefPicture.PlotRect, c.AbscissaColor, c.OrdinateColor,
                      c.XMin, c.XMax, c.YMax, c.YMin, RefPicture.CanvasBack);
    PicRefBack->update();
}

void SensorProjFrm::DrawRefGridOnly() {
    const RefCurve& c = g_RefCurve[Slot()];
    // The grid follows GridOn and uses the plot's background colour.
    DrawRefGrid(c.GridOn, RefPicture.Plot, c.GridColor, RefPlotBackColor);
    PicRef->update();
}

bool SensorProjFrm::DrawRefCurve(bool reportFailure) {
    // The slot's model curve is drawn into RefPicture; false when it cannot be drawn.
    const bool drawn = DrawSensorModelCurve(RefPicture, g_RefCurve[Slot()]);
    PicRefBack->update();
    PicRef->update();
    // A table the picture cannot show is refused here; the project itself stays open.
    if (!drawn && reportFailure)
        exclaim("The reference curve of this table can not be drawn! ",
                "无法绘制此参考表的参考曲线! ");
    return drawn;
}

// --- Plot choice, grid and link ------------------------------------------------------------------

void SensorProjFrm::OptWave1_Click() {
    const WaveView& v = g_ValueView[Slot()];
    // setChecked runs ChkGrid_Click or ChkLink_Click only for a box whose state changes, and those
    // write the same value back and redraw.
    ChkGrid->setChecked(v.GridOn);
    ChkLink->setChecked(v.LinkOn);
}

void SensorProjFrm::OptWave2_Click() {
    const WaveView& v = g_MeasView[Slot()];
    ChkGrid->setChecked(v.GridOn);
    ChkLink->setChecked(v.LinkOn);
}

void SensorProjFrm::ChkGrid_Click() {
    const int slot = Slot();
    // The choice goes to the selected plot; with neither plot selected nothing stored changes.
    if (OptWave1->isChecked()) {
        g_ValueView[slot].GridOn = ChkGrid->isChecked();
        DrawWaveValue(slot);
    } else if (OptWave2->isChecked()) {
        g_MeasView[slot].GridOn = ChkGrid->isChecked();
        DrawWaveMeas(slot);
    }
}

void SensorProjFrm::ChkLink_Click() {
    const int slot = Slot();
    if (OptWave1->isChecked()) {
        g_ValueView[slot].LinkOn = ChkLink->isChecked();
        DrawWaveValue(slot);
    } else if (OptWave2->isChecked()) {
        g_MeasView[slot].LinkOn = ChkLink->isChecked();
        DrawWaveMeas(slot);
    }
}

void SensorProjFrm::ChkGridRef_Click() {
    const int slot = Slot();
    g_RefCurve[slot].GridOn = ChkGridRef->isChecked();
    DrawRefGridOnly();
    // g_RefCount is refreshed first, and the curve is drawn again only with at least two points
    // and an applied table.
    g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
    if (g_RefCount >= 2 && g_ProjInfo[slot].CurveApplied) DrawRefCurve(false);
}

// --- Scroll bars ---------------------------------------------------------------------------------

// The bars, zoom buttons and cursor are the window's own controls and move its own plots: in
// ordinary use it is the active window anyway, and a window that is not (a replay paused in the
// background sets its time bar) must not move another project's plots.

void SensorProjFrm::FlatScrollBar1_Change() {
    const int slot = Slot();
    // Only a true result from ScrollVertical redraws the plot.
    if (ScrollVertical(g_ValueView[slot], FlatScrollBar1->value(), FlatScrollBar1->maximum(),
                       g_ValueMin[slot], g_ValueMax[slot]))
        DrawWaveValue(slot);
}

void SensorProjFrm::FlatScrollBar2_Change() {
    const int slot = Slot();
    if (ScrollVertical(g_MeasView[slot], FlatScrollBar2->value(), FlatScrollBar2->maximum(),
                       g_MeasMin[slot], g_MeasMax[slot]))
        DrawWaveMeas(slot);
}

void SensorProjFrm::HScroll1_Change() {
    const int slot = Slot();
    // A single first index, from the bar's position and both plots' counts, serves both views, so
    // the two plots show the same stretch of time.
    const int first =
        FirstVisibleForTimeBar(HScroll1->value(), g_ValueView[slot].Count, g_MeasView[slot].Count);
    ShowFrom(g_MeasView[slot], first);
    ShowFrom(g_ValueView[slot], first);
    DrawWaveValue(slot);
    DrawWaveMeas(slot);
}

// --- Zoom ----------------------------------------------------------------------------------------

void SensorProjFrm::ZoominHAresBtn_MouseClick() {
    const int slot = Slot();
    const bool value = OptWave1->isChecked();
    // With neither plot selected the zoom does nothing.
    if (!value && !OptWave2->isChecked()) return;
    WaveView& v = value ? g_ValueView[slot] : g_MeasView[slot];
    const std::optional<int> points = ZoomInPoints(v.PointsPerScreen);
    // No value leaves the view unchanged.
    if (!points) return;
    SetPointsPerScreen(v, *points);
    value ? DrawWaveValue(slot) : DrawWaveMeas(slot);
}

void SensorProjFrm::ZoomOutHAresBtn_MouseClick() {
    const int slot = Slot();
    const bool value = OptWave1->isChecked();
    if (!value && !OptWave2->isChecked()) return;
    WaveView& v = value ? g_ValueView[slot] : g_MeasView[slot];
    const std::optional<int> points = ZoomOutPoints(v.PointsPerScreen);
    if (!points) return;
    SetPointsPerScreen(v, *points);
    value ? DrawWaveValue(slot) : DrawWaveMeas(slot);
}

void SensorProjFrm::zoomVertical(bool in) {
    const int slot = Slot();
    const bool value = OptWave1->isChecked();
    if (!value && !OptWave2->isChecked()) return;
    WaveView& v = value ? g_ValueView[slot] : g_MeasView[slot];
    QScrollBar* bar = value ? FlatScrollBar1 : FlatScrollBar2;
    const double min = value ? g_ValueMin[slot] : g_MeasMin[slot];
    const double max = value ? g_ValueMax[slot] : g_MeasMax[slot];
    // No value leaves the zoom, the bar and the plot unchanged.
    const std::optional<int> zoom = in ? ZoomInVertical(v.VZoom) : ZoomOutVertical(v.VZoom);
    if (!zoom) return;
    // VZoom is set before the bar's range, so the scroll handler that setValue sets off works with
    // the new zoom.
    v.VZoom = *zoom;
    // Each change of the bar's position runs its scroll action, as a drag would.
    bar->setRange(0, v.VZoom * VerticalBarSteps);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    // The bar is put where the current bottom value lies between min and max.
    bar->setValue(VerticalBarPosition(v.ValueBottom, min, max, bar->maximum()));
    // The visible span is the full range divided by the zoom: min 0, max 100, VZoom 4 and bottom
    // 25 give a top of 50.
    v.ValueTop = v.ValueBottom + (max - min) / v.VZoom;
    value ? DrawWaveValue(slot) : DrawWaveMeas(slot);
}

void SensorProjFrm::ZoomInVAresBtn_MouseClick() {
    zoomVertical(true);
}

void SensorProjFrm::ZoomOutVAresBtn_MouseClick() {
    zoomVertical(false);
}

// --- Cursor read-out -----------------------------------------------------------------------------

void SensorProjFrm::showCursor(bool valuePlot, int x, int y) {
    const int slot = Slot();
    const WaveView& v = valuePlot ? g_ValueView[slot] : g_MeasView[slot];
    const QString& unit = v.YUnit;
    WavePlot* plot = valuePlot ? PicTime_Value : PicTime_Meas;
    QLabel* timeLabel = valuePlot ? LabValX : LabMeasX;
    QLabel* valueLabel = valuePlot ? LabValY : LabMeasY;
    // ReadCursor turns the point into the time and value texts and the label positions, within the
    // plot's size.
    const CursorReadout r = ReadCursor(v, unit, x, y, plot->width(), plot->height());
    timeLabel->setText(r.Time);
    valueLabel->setText(r.Value);
    // Labels are sized to their new text before they are moved.
    timeLabel->adjustSize();
    valueLabel->adjustSize();
    timeLabel->move(r.Left, r.TimeTop);
    valueLabel->move(r.Left, r.ValueTop);
}

void SensorProjFrm::cursorDown(bool valuePlot, Qt::MouseButton button, int x, int y) {
    // A right press shows no read-out.
    if (button == Qt::RightButton) return;
    const int slot = Slot();
    const WaveView& v = valuePlot ? g_ValueView[slot] : g_MeasView[slot];
    QLabel* timeLabel = valuePlot ? LabValX : LabMeasX;
    QLabel* valueLabel = valuePlot ? LabValY : LabMeasY;
    // The time label takes the abscissa colour and the value label the ordinate colour.
    timeLabel->setStyleSheet(QStringLiteral("color: %1").arg(ToQColor(v.AbscissaColor).name()));
    valueLabel->setStyleSheet(QStringLiteral("color: %1").arg(ToQColor(v.OrdinateColor).name()));
    timeLabel->setVisible(true);
    valueLabel->setVisible(true);
    showCursor(valuePlot, x, y);
}

void SensorProjFrm::cursorMove(bool valuePlot, int x, int y) {
    QLabel* timeLabel = valuePlot ? LabValX : LabMeasX;
    const WavePlot* plot = valuePlot ? PicTime_Value : PicTime_Meas;
    // The labels move only while a press has shown them.
    if (timeLabel->isHidden()) return;
    // Points outside the plot are ignored: for a plot 300 wide, x runs from 0 to 299.
    if (x < 0 || x > plot->width() - 1 || y < 0 || y > plot->height() - 1) return;
    showCursor(valuePlot, x, y);
}

void SensorProjFrm::PicTime_Value_MouseDown(Qt::MouseButton button, int x, int y) {
    cursorDown(true, button, x, y);
}

void SensorProjFrm::PicTime_Value_MouseMove(int x, int y) {
    cursorMove(true, x, y);
}

void SensorProjFrm::PicTime_Value_MouseUp() {
    // Releasing the button hides both read-outs.
    LabValX->setVisible(false);
    LabValY->setVisible(false);
}

void SensorProjFrm::PicTime_Meas_MouseDown(Qt::MouseButton button, int x, int y) {
    cursorDown(false, button, x, y);
}

void SensorProjFrm::PicTime_Meas_MouseMove(int x, int y) {
    cursorMove(false, x, y);
}

void SensorProjFrm::PicTime_Meas_MouseUp() {
    LabMeasX->setVisible(false);
    LabMeasY->setVisible(false);
}

// --- Colours -------------------------------------------------------------------------------------

void SensorProjFrm::ColorAresBtn_MouseClick() {
    const bool one = OptWave1->isChecked();
    const bool two = OptWave2->isChecked();
    // Radio buttons sharing a parent exclude each other, so equal states mean neither is checked
    // and no dialog opens.
    if (one == two) return;
    const PicColorrizeFrm::Kind kind =
        one ? PicColorrizeFrm::Kind::Wave1 : PicColorrizeFrm::Kind::Wave2;
    PicColorrizeFrm dialog(kind, Slot(), this);
    // The dialog runs modally for this slot; the handler returns once it closes.
    platform::ui::RunModal(dialog);
}

void SensorProjFrm::ColorRfAresBtn_MouseClick() {
    PicColorrizeFrm dialog(PicColorrizeFrm::Kind::Ref, Slot(), this);
    platform::ui::RunModal(dialog);
}

// --- Reference tables ----------------------------------------------------------------------------

void SensorProjFrm::ExportAresBtn_MouseClick() {
    // The buttons act on their own window, which is the active one when they are clicked.
    const int slot = Slot();
    // The count is taken from the table itself and stored in g_RefCount as well.
    g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
    const int n = g_RefCount;
    if (n == 0) return exclaim("No reference point! ", "没有参考点! ");
    // Starts on the CSV filter; the dialog writes the chosen filter back through selectedFilter.
    int filter = FilterCsv;
    platform::ui::FileDialogRequest request;
    request.title = LangText("Export reference datas", "导出参考数据");
    request.filter = ExchangeDialogFilter();
    request.selectedFilter = &filter;
    const QString chosen = AskFileName(request, FileDialogKind::Save);
    if (chosen.isEmpty()) return;
    // The chosen filter's extension is applied to the name; an empty result ends the export.
    const QString path = ApplyFilterExtension(chosen, filter);
    if (path.isEmpty() || !mayReplace(path)) return;
    // Only the first n points are written, in the chosen filter's format.
    const QByteArray text = RefPointFileText(g_RefPoints[slot], n, filter);
    if (!platform::files::ReplaceFile(path, text.constData(),
                                      static_cast<std::size_t>(text.size())))
        reportSaveFailure();
}

void SensorProjFrm::ImportAresBtn_MouseClick() {
    const int slot = Slot();
    int filter = FilterCsv;
    platform::ui::FileDialogRequest request;
    request.title = LangText("Import reference datas", "导入参考数据");
    request.filter = ExchangeDialogFilter();
    request.selectedFilter = &filter;
    // The file chosen is the file read; the filter chosen only says which variant it holds.
    const QString path = AskFileName(request, FileDialogKind::Open);
    if (path.isEmpty()) return;
    QByteArray bytes;
    bool cut = false;
    // Only the count line and the points a table takes are read, however long the file is.
    switch (platform::files::ReadRegularFileLines(path, RefPointFileLines, MaxRefPointFileBytes,
                                                  bytes, cut)) {
        case platform::files::ReadResult::Read:
            break;
        case platform::files::ReadResult::Missing:
            return exclaim("The file does not exist! ", "文件不存在! ");
        case platform::files::ReadResult::Failed:
            return exclaim("The file cannot be read! ", "无法读取该文件! ");
        case platform::files::ReadResult::NotRegular:
        case platform::files::ReadResult::TooLarge:
            // A file that is not regular gets the same refusal as one that is too large.
            return refuseTooLarge();
    }
    // The table takes what the point editor would take on the meter in use.
    const SensorProj& proj = g_SensorProj[slot];
    // The limit depends on the instrument model, the project's type code and its input unit.
    const double limit = InputValueLimit(g_InstrumentModel, proj.TypeCode, proj.InUnit);
    // The result is either Accepted with the table in in.table, or the refusal and the line it
    // concerns.
    const RefPointImport in = ParseRefPointFile(bytes, filter, limit);
    // Points beyond the lines read are not missing from the file: its lines are too long.
    if (cut && in.result == RefPointImport::Incomplete) return refuseTooLarge();
    if (in.result != RefPointImport::Accepted) {
        MsgBox(importRefusal(in, limit, proj.InUnit), Buttons::OK, Icon::Exclamation);
        return;
    }
    // The current table goes to the undo copy before the imported one replaces it, so Undo brings
    // it back.
    CopyRefPoints(g_RefPoints[slot], g_RefPointsUndo[slot]);
    CopyRefPoints(in.table, g_RefPoints[slot]);
    // The flags mark rows of the table edited last; the imported one is new, none of its rows
    // chosen.
    g_RefSelected.fill(false);
    // The imported table is sorted before the lists are refreshed from it.
    SortRefPoints(slot);
    RefreshRefLists();
    // After a new edit there is nothing to redo, and the replaced table can be undone.
    RedoAresBtn->setEnabled(false);
    UndoAresBtn->setEnabled(true);
}

// --- Measured data and the reference picture -----------------------------------------------------

void SensorProjFrm::exportCom_MouseClick() {
    // The window's own recording: the replay tick of a window that is not the active one exports
    // what it replayed, not another project's.
    const int slot = Slot();
    const WaveView& value = g_ValueView[slot];
    const WaveView& meas = g_MeasView[slot];
    // The value plot's count decides whether there is any data to export.
    if (value.Count <= 0) return exclaim("No measurement data! ", "没有测量数据! ");
    int filter = FilterCsv;
    platform::ui::FileDialogRequest request;
    request.title = LangText("Export measure datas", "导出测量数据");
    request.filter = ExchangeDialogFilter();
    request.selectedFilter = &filter;
    const QString chosen = AskFileName(request, FileDialogKind::Save);
    if (chosen.isEmpty()) return;
    const QString path = ApplyFilterExtension(chosen, filter);
    if (path.isEmpty() || !mayReplace(path)) return;
    // Both plots' records go into one file, with the project's input and output units, in the
    // chosen filter's format.
    const std::string text = MeasuredDataFileText(meas, value, g_SensorProj[slot].InUnit,
                                                  g_SensorProj[slot].OutUnit, filter);
    if (!platform::files::ReplaceFile(path, text.data(), text.size())) reportSaveFailure();
}

void SensorProjFrm::ExportPicAresBtn_MouseClick() {
    platform::ui::FileDialogRequest request;
    request.title = LangText("Export reference picture", "导出参考曲线图");
    request.filter = QStringLiteral("(*.bmp) (*.bmp *.BMP)");
    const QString path = platform::ui::WithFilterEnding(AskFileName(request, FileDialogKind::Save),
                                                        request.filter, 1);
    // An empty path, including one from a cancelled dialog, ends the export.
    if (path.isEmpty() || !mayReplace(path)) return;
    QByteArray bytes;
    // The picture is encoded into memory first, so the file is replaced only once encoding has
    // succeeded.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // ComposeRefPicture builds one image from RefPicture, which is saved as BMP.
    const bool encoded = ComposeRefPicture(RefPicture).save(&buffer, "BMP");
    if (!encoded || !platform::files::ReplaceFile(path, bytes.constData(),
                                                  static_cast<std::size_t>(bytes.size())))
        reportSaveFailure();
}

void DrawWaveMeas(int slot) {
    // Slots out of range and slots without a window draw nothing.
    if (slot < 0 || slot >= MaxProjects) return;
    if (SensorProjFrm* form = g_ProjectForms[slot]) form->RedrawWave(false);
}

void DrawWaveValue(int slot) {
    // Same guard as DrawWaveMeas; the value plot is redrawn instead of the reading plot.
    if (slot < 0 || slot >= MaxProjects) return;
    if (SensorProjFrm* form = g_ProjectForms[slot]) form->RedrawWave(true);
}
