/*
 * Rules the plot controls call. Horizontal zoom moves the points per screen along a ladder of
 * spans, vertical zoom doubles or halves a factor, and scrolling sets a WaveView's visible sample
 * window or its value band. The zoom functions return nothing at a limit, so the caller can skip
 * the redraw. ReadCursor turns a pixel into time and value captions and keeps their labels inside
 * the plot.
 */
#include "sensor/plots/PlotNavigation.h"

#include "platform/numbers/Rounding.h"
#include "sensor/link/Measurement.h"
#include "sensor/model/StringFunction.h"

#include <algorithm>
#include <cmath>

namespace {

// Screens of 61 points are halved down to 16, then 7 and single steps down to 2.
constexpr int kHalvingFloor = 15;
constexpr int kAfterHalving = 6;
// Zooming out stops at a span of 2400, which is 2401 points per screen.
constexpr int kMaxZoomOutSpan = 2400;
// A label moves to the other side of the cursor when it would reach past the plot's edge.
constexpr int kLabelCharWidth = 9;
constexpr int kLabelHeight = 15;

}  // namespace

// Works on the span n, the points minus one: 61 points give n 60, which is halved to 30, so 31
// points. An odd span rounds half to even, so 25 becomes 12. A span of 1 (two points) is the
// limit.
std::optional<int> ZoomInPoints(int pointsPerScreen) {
    int n = pointsPerScreen - 1;
    if (n == 1) return std::nullopt;
    if (n > kHalvingFloor)
        n = static_cast<int>(platform::numbers::RoundHalfEven(n / 2.0));
    else if (n == kHalvingFloor)
        n = kAfterHalving;
    else if (n >= 2 && n <= kAfterHalving)
        n -= 1;
    return n + 1;
}

// Reverses the zoom-in ladder: a span from 15 up doubles, 6 jumps to 15, and spans 1 to 5 grow by
// one, so 2 points become 3 and 7 points become 16.
std::optional<int> ZoomOutPoints(int pointsPerScreen) {
    int n = pointsPerScreen - 1;
    if (n >= kMaxZoomOutSpan) return std::nullopt;
    if (n >= kHalvingFloor)
        n *= 2;
    else if (n == kAfterHalving)
        n = kHalvingFloor;
    else if (n >= 1 && n < kAfterHalving)
        n += 1;
    return n + 1;
}

// FirstVisible and ViewStart stay; the last sample and the end time follow from the new count and
// Period.
void SetPointsPerScreen(WaveView& v, int points) {
    v.PointsPerScreen = points;
    v.LastVisible = v.FirstVisible + points - 1;
    v.ViewEnd = v.ViewStart + (points - 1) * v.Period;
}

std::optional<int> ZoomInVertical(int vZoom) {
    // 256 doubles to 512, which is MaxVZoom; 512 stops there because 51200 exceeds 32768.
    if (vZoom * 100 > 32768) return std::nullopt;
    return vZoom * 2;
}

std::optional<int> ZoomOutVertical(int vZoom) {
    if (vZoom < 2) return std::nullopt;
    return vZoom / 2;
}

bool ScrollVertical(WaveView& v, int position, int maximum, double min, double max) {
    const double range = max - min;
    // The vertical controls come on only over a recording with a spread; without one there is
    // nothing to scroll through.
    if (maximum == 0 || !(range > 0) || v.VZoom == 0) return false;
    const auto p = static_cast<std::int16_t>(position);
    const auto m = static_cast<std::int16_t>(maximum);
    // The bar position counts down the value range. With min 0, max 100, VZoom 4, maximum 100 and
    // position 25, f is 0.75, so the band runs from 75 to 100, a quarter of the range.
    const double f = 1.0 - static_cast<double>(p) / m;
    v.ValueBottom = min + range * f;
    v.ValueTop = v.ValueBottom + range / v.VZoom;
    return true;
}

int FirstVisibleForTimeBar(int position, int valueCount, int measCount) {
    if (valueCount <= TimeBarSamples) return position;
    // A longer recording moves measCount / TimeBarSamples + 1 samples per bar step.
    return position * (measCount / TimeBarSamples + 1);
}

void ShowFrom(WaveView& v, int firstVisible) {
    v.FirstVisible = firstVisible;
    v.LastVisible = firstVisible + v.PointsPerScreen - 1;
    v.ViewStart = v.FirstVisible * v.Period;
    v.ViewEnd = v.LastVisible * v.Period;
}

CursorReadout ReadCursor(const WaveView& v, const QString& unit, int x, int y, int w, int h) {
    CursorReadout r;
    const double t = v.ViewStart + x * (v.ViewEnd - v.ViewStart) / w;
    // The value band fills the middle three fifths of the height: y = h/5 reads ValueTop and y =
    // 4h/5 reads ValueBottom.
    const double value =
        v.ValueTop - (y - h / 5.0) * (v.ValueTop - v.ValueBottom) / (3.0 * h / 5.0);
    r.Time = FormatPattern(t, "0.0#####") + QLatin1Char('s');
    r.Value = FormatPattern(value, "0.0#####") + unit;
    const int k = static_cast<int>(std::max(r.Time.size(), r.Value.size()));
    r.Left = x + 15;
    r.TimeTop = y + 20;
    r.ValueTop = y + 5;
    // Labels are estimated at 9 pixels a character. At x 350 in a plot 400 wide, a 10-character
    // caption would end at 455, so both labels move to 260, left of the cursor.
    if (r.Left + kLabelCharWidth * k > w - 1) r.Left = x - kLabelCharWidth * k;
    // Near the foot both labels go above the cursor, and the time label then stands over the value
    // label.
    if (r.TimeTop + kLabelHeight > h - 1) {
        r.TimeTop = y - 30;
        r.ValueTop = y - 15;
    }
    return r;
}
