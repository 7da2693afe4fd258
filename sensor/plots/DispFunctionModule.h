#pragma once

#include "sensor/model/CodeModule.h"

#include <QWidget>

// The time plots of a project window. Until the plots have their own drawing, a plot shows the
// visible samples of its WaveView as a plain line.
class WavePlot : public QWidget {
    Q_OBJECT

public:
    WavePlot(const WaveView& view, QWidget* parent = nullptr);

    // How often the plot was redrawn, for the run handlers' tests.
    int Redraws() const { return redraws_; }
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const WaveView& view_;
    int redraws_ = 0;
};

// Full redraws of the reading plot and of the value plot of a slot's window.
void DrawWaveMeas(int slot);
void DrawWaveValue(int slot);
