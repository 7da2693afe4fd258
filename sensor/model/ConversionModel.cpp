/*
 * Turns a project's reference table into the SEN library's conversion model and draws that model's
 * curve. ApplyReferenceData refuses while a measurement runs, when row 1 is not a segment point,
 * or when fewer than two rows are used. Otherwise it builds the model through BuildSensorModel
 * and, on success, marks only this slot as applied and redraws it through ShowRefCurve. Both paths
 * copy table rows into the slot's g_RefCurve arrays through fillCurveArrays.
 */
#include "platform/ui/Ui.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

void refuse(const char* english, const char* chinese) {
    MsgBox(LangText(english, chinese), Buttons::OK, Icon::Exclamation);
}

// Element i of the curve arrays describes reference row i + 1.
void fillCurveArrays(int slot, int n) {
    RefCurve& c = g_RefCurve[slot];
    // The arrays only ever grow here, so entries past n from an earlier, longer table can remain;
    // later steps bound their reads by n or c.N.
    if (static_cast<int>(c.Pts.size()) < n) c.Pts.resize(n);
    if (static_cast<int>(c.Codes.size()) < n) c.Codes.resize(n);
    const RefTable& table = g_RefPoints[slot];
    for (int i = 0; i < n; ++i) {
        const RefPoint& row = table[i + 1];
        c.Pts[i] = {row.X, row.Y};
        // Any algorithm code other than AlgorithmLine is handed to the library as least squares.
        c.Codes[i].Algorithm =
            row.Algorithm != AlgorithmLine ? SEN_AlgorithmLeast : SEN_AlgorithmLine;
        c.Codes[i].Segment = row.SegmentPoint ? 1 : 0;
    }
}

void setExtents(RefCurve& c) {
    if (c.N < 1 || c.Pts.empty()) {
        c.XMin = c.XMax = c.YMax = c.YMin = 0;
        return;
    }
    c.XMin = c.Pts[0].X;
    // Taking XMax from the last point assumes the rows are in ascending X, as SortRefTable leaves
    // them.
    c.XMax = c.Pts[c.N - 1].X;
    c.YMax = MaxRefY(c.Pts, c.N);
    c.YMin = MinRefY(c.Pts, c.N);
}

// Axes, then the points and the model curve when there is a curve to draw.
void drawCurve(int slot) {
    RefCurve& c = g_RefCurve[slot];
    Windows().DrawRefAxisLabels(slot);
    if (c.N < 2) {
        g_ProjInfo[slot].CurveApplied = false;
        return;
    }
    // Every Y being equal leaves a zero Y range, so the curve is refused and the slot is marked
    // not applied.
    if (c.YMax == c.YMin) {
        refuse(
            "Simulation data is not meaningful, non-implementation of this software application! ",
            "模拟数据无意义，本软件不予执行! ");
        g_ProjInfo[slot].CurveApplied = false;
        return;
    }
    Windows().DrawSensorModelCurve(slot);
}

}  // namespace

std::uint8_t BuildSensorModel(int slot) {
    const int n = LastRefPointIndex(g_RefPoints[slot]);
    g_ModelPointCount = n;
    RefCurve& c = g_RefCurve[slot];
    // assign empties the arrays and then zero-fills them to exactly n, so no entries from a longer
    // table reach the build.
    c.Pts.assign(n, CurvePoint{});
    c.Codes.assign(n, CurveCode{});
    fillCurveArrays(slot, n);
    SEN_Free();
    return SEN_NewBuild_Z(n, c.Pts.data(), c.Codes.data());
}

void ShowRefCurve(int slot) {
    RefCurve& c = g_RefCurve[slot];
    c.N = LastRefPointIndex(g_RefPoints[slot]);
    fillCurveArrays(slot, c.N);
    setExtents(c);
    drawCurve(slot);
}

bool ApplyReferenceData(int slot) {
    if (g_Measuring) {
        refuse(
            "Currently the software only allows one measurement, please close running "
            "measurement! ",
            "软件当前只允许一个测量，请先关闭正在运行的测量! ");
        return false;
    }
    const RefTable& table = g_RefPoints[slot];
    if (!table[1].SegmentPoint) {
        refuse("The first point must be a segment point! ", "第一个点必须是分段点! ");
        return false;
    }
    int used = 0;
    for (int row = 1; row <= MaxRefPoints; ++row)
        if (table[row].Used) ++used;
    if (used < 2) {
        refuse("At least 2 points are required! ", "点数要大于2! ");
        return false;
    }
    const std::uint8_t result = BuildSensorModel(slot);
    // Only these two result codes count as failure; any other result goes on as a successful
    // build.
    if (result == SEN_OutOfMemory || result == SEN_TooFewPoints) {
        if (result == SEN_OutOfMemory)
            refuse("Out of memory! ", "内存不足! ");
        else
            refuse("The number of least squares dot must be more than 5! ",
                   "最小二乘法至少需要5个参考点! ");
        // The library dropped its model before the build, so no project may stay applied: a
        // recording would otherwise convert through no model at all.
        for (ProjInfo& info : g_ProjInfo)
            info.CurveApplied = false;
        return false;
    }
    // All slots are cleared before this one is set, so at most one project is marked applied at a
    // time.
    for (ProjInfo& info : g_ProjInfo)
        info.CurveApplied = false;
    g_ProjInfo[slot].CurveApplied = true;
    ShowRefCurve(slot);
    return true;
}
