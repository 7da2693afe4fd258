#include "platform/sensorformula/SensorFormula.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Sums, differences and products are taken in long double: its wider exponent keeps them from
// overflowing for any pair of finite doubles, so a finite input never turns into inf or NaN.
using Wide = long double;

struct Segment {
    int first = 0;  // index of the point that starts it
    int end = 0;    // one past its last own point
    bool least = false;
    Wide meanX = 0;
    Wide meanY = 0;
    Wide slope = 0;
};

struct Model {
    std::vector<double> xs;  // ascending
    std::vector<double> ys;
    std::vector<double> segmentStarts;  // X of each segment's first point
    std::vector<Segment> segments;
};

std::unique_ptr<Model>& heldModel() {
    static std::unique_ptr<Model> model;
    return model;
}

double toFinite(Wide v) {
    if (std::isnan(v)) return 0.0;
    if (v > DBL_MAX) return DBL_MAX;
    if (v < -DBL_MAX) return -DBL_MAX;
    return static_cast<double>(v);
}

void fitLine(const Model& m, Segment& s) {
    const int count = s.end - s.first;
    Wide sumX = 0;
    Wide sumY = 0;
    for (int i = s.first; i < s.end; ++i) {
        sumX += m.xs[i];
        sumY += m.ys[i];
    }
    s.meanX = sumX / count;
    s.meanY = sumY / count;
    Wide sxx = 0;
    Wide sxy = 0;
    for (int i = s.first; i < s.end; ++i) {
        const Wide dx = m.xs[i] - s.meanX;
        sxx += dx * dx;
        sxy += dx * (m.ys[i] - s.meanY);
    }
    // All X equal: no slope can be fitted, the mean is the best constant.
    s.slope = sxx > 0 ? sxy / sxx : 0;
}

std::uint8_t build(int n, const SEN_CurvePoint* points, const SEN_CurveCode* codes,
                   std::unique_ptr<Model>& out) {
    if (n < 2 || points == nullptr || codes == nullptr) return SEN_TooFewPoints;
    struct Row {
        SEN_CurvePoint point;
        SEN_CurveCode code;
    };
    std::vector<Row> rows(n);
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y)) return SEN_TooFewPoints;
        rows[i] = {points[i], codes[i]};
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.point.X < b.point.X; });

    auto m = std::make_unique<Model>();
    m->xs.resize(n);
    m->ys.resize(n);
    for (int i = 0; i < n; ++i) {
        m->xs[i] = rows[i].point.X;
        m->ys[i] = rows[i].point.Y;
        if (i == 0 || rows[i].code.Segment != 0) {
            Segment s;
            s.first = i;
            s.least = rows[i].code.Algorithm != SEN_AlgorithmLine;
            m->segments.push_back(s);
            m->segmentStarts.push_back(rows[i].point.X);
        }
    }
    for (std::size_t k = 0; k < m->segments.size(); ++k) {
        Segment& s = m->segments[k];
        s.end = k + 1 < m->segments.size() ? m->segments[k + 1].first : n;
        if (!s.least) continue;
        if (s.end - s.first < SEN_MinLeastPoints) return SEN_TooFewPoints;
        fitLine(*m, s);
    }
    out = std::move(m);
    return SEN_Built;
}

double evaluateLinear(const Model& m, const Segment& s, double x) {
    const int n = static_cast<int>(m.xs.size());
    // The pair of neighbours around x, kept inside the segment (its last pair reaches the next
    // segment's first point) and inside the table (the outermost pairs extrapolate).
    const int last = n - 2;
    const int lo = std::min(s.first, last);
    const int hi = std::min(s.end - 1, last);
    const int above =
        static_cast<int>(std::upper_bound(m.xs.begin(), m.xs.end(), x) - m.xs.begin());
    const int i = std::clamp(above - 1, lo, hi);
    const Wide x0 = m.xs[i];
    const Wide gap = static_cast<Wide>(m.xs[i + 1]) - x0;
    if (gap == 0) return x < m.xs[i] ? m.ys[i] : m.ys[i + 1];
    const Wide y0 = m.ys[i];
    const Wide rise = static_cast<Wide>(m.ys[i + 1]) - y0;
    return toFinite(y0 + (x - x0) * rise / gap);
}

}  // namespace

std::int32_t SEN_Free() {
    heldModel().reset();
    return 0;
}

std::uint8_t SEN_NewBuild_Z(std::int32_t n, const SEN_CurvePoint* points,
                            const SEN_CurveCode* codes) {
    heldModel().reset();
    try {
        return build(n, points, codes, heldModel());
    } catch (const std::bad_alloc&) {
        heldModel().reset();
        return SEN_OutOfMemory;
    }
}

double SEN_Meas_Z(double x) {
    const Model* m = heldModel().get();
    if (m == nullptr || std::isnan(x)) return x;
    const auto& starts = m->segmentStarts;
    const auto after = std::upper_bound(starts.begin(), starts.end(), x) - starts.begin();
    const Segment& s = m->segments[after > 0 ? after - 1 : 0];
    if (!s.least) return evaluateLinear(*m, s, x);
    return toFinite(s.meanY + s.slope * (x - s.meanX));
}
