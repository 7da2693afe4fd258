#pragma once

#include "sensor/model/CodeModule.h"

#include <QString>

#include <optional>

// The rules of moving, scaling and reading the time plots, apart from the window's controls.

inline constexpr int MaxVZoom = 512;

// The points per screen after a horizontal zoom; nothing when the plot is at its limit (no change
// and no redraw).
std::optional<int> ZoomInPoints(int pointsPerScreen);
std::optional<int> ZoomOutPoints(int pointsPerScreen);
// Keeps the left edge and shows `points` samples across.
void SetPointsPerScreen(WaveView& view, int points);

// The vertical zoom factor after a zoom; nothing at the limit.
std::optional<int> ZoomInVertical(int vZoom);
std::optional<int> ZoomOutVertical(int vZoom);

// The value band for a vertical bar at position of maximum over the recorded range min..max.
// False, with the band unchanged, when there is no range or no bar to scroll.
bool ScrollVertical(WaveView& view, int position, int maximum, double min, double max);

// The first visible sample for a time bar position, and the window of a plot starting there.
int FirstVisibleForTimeBar(int position, int valueCount, int measCount);
void ShowFrom(WaveView& view, int firstVisible);

// The cursor read-out at (x, y) of a plot w × h pixels.
struct CursorReadout {
    QString Time;   // the time label's caption
    QString Value;  // the value label's caption
    int Left = 0;   // both labels
    int TimeTop = 0;
    int ValueTop = 0;
};
CursorReadout ReadCursor(const WaveView& view, const QString& unit, int x, int y, int w, int h);
