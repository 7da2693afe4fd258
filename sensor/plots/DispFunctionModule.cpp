#include "sensor/plots/DispFunctionModule.h"

#include "sensor/link/Measurement.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

WavePlot::WavePlot(const WaveView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setMinimumHeight(120);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void WavePlot::Redraw() {
    ++redraws_;
    update();
}

void WavePlot::paintEvent(QPaintEvent*) {
    const WaveView& v = view_;
    const int last = std::min(v.LastVisible, v.Position);
    if (v.Position <= 0 || last >= static_cast<int>(v.Samples.size()) || v.FirstVisible > last)
        return;
    const double span = v.ValueTop - v.ValueBottom;
    const double steps = std::max(1, v.PointsPerScreen - 1);
    QPainterPath path;
    for (int i = v.FirstVisible; i <= last; ++i) {
        const double value = v.Samples[i].Value;
        const double y = IsInvalidReading(value) || span <= 0
                             ? 0.0
                             : (1.0 - (value - v.ValueBottom) / span) * (height() - 1);
        const QPointF at((i - v.FirstVisible) / steps * (width() - 1), y);
        if (i == v.FirstVisible)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    QPainter painter(this);
    painter.setPen(QColor(Qt::yellow));
    painter.drawPath(path);
}

void DrawWaveMeas(int slot) {
    if (SensorProjFrm* form = g_ProjectForms[slot]) form->PicTime_Meas->Redraw();
}

void DrawWaveValue(int slot) {
    if (SensorProjFrm* form = g_ProjectForms[slot]) form->PicTime_Value->Redraw();
}
