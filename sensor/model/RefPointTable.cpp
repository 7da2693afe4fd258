#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/model/StringFunction.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

int LastRefPointIndex(const RefTable& table) {
    for (int row = MaxRefPoints; row >= 1; --row)
        if (table[row].Used) return row;
    return 0;
}

void CopyRefPoints(const RefTable& source, RefTable& target) {
    for (int row = 1; row <= MaxRefPoints; ++row)
        target[row] = source[row];
}

bool ValueMagnitudeAccepted(double value) {
    if (value == 0) return true;
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
    const float magnitude = std::fabs(static_cast<float>(value));
    return magnitude >= 1E-9f && magnitude <= 1.2E8f;
}

void SortRefTable(RefTable& table, RefFlags* flags) {
    auto work = std::make_unique<RefTable>();
    RefFlags workFlags{};
    int n = 0;
    for (int i = 1; i <= MaxRefPoints; ++i) {
        if (!table[i].Used) continue;
        ++n;
        (*work)[n] = table[i];
        workFlags[n] = flags != nullptr && (*flags)[i];
    }
    // The exchange sort that users' tables have always been ordered by: rows with equal X are
    // never exchanged with each other, but may change places through a smaller row.
    for (int i = 1; i <= n; ++i) {
        for (int k = i + 1; k <= n; ++k) {
            if ((*work)[k].X < (*work)[i].X) {
                std::swap((*work)[k], (*work)[i]);
                std::swap(workFlags[k], workFlags[i]);
            }
        }
        table[i] = (*work)[i];
        if (flags != nullptr) (*flags)[i] = workFlags[i];
    }
    for (int i = n + 1; i <= MaxRefPoints; ++i) {
        table[i].Used = false;
        if (flags != nullptr) (*flags)[i] = false;
    }
}

void SortRefPoints(int slot) {
    SortRefTable(g_RefPoints[slot], &g_RefSelected);
}

namespace {

// Undo and redo are one and the same exchange of the table with its undo copy; only the buttons
// tell which way the next one goes.
void exchangeWithUndoCopy(int slot) {
    auto work = std::make_unique<RefTable>();
    CopyRefPoints(g_RefPoints[slot], *work);
    CopyRefPoints(g_RefPointsUndo[slot], g_RefPoints[slot]);
    CopyRefPoints(*work, g_RefPointsUndo[slot]);
    SortRefPoints(slot);
    RefreshRefLists();
}

}  // namespace

void UndoRefEdit(int slot) {
    exchangeWithUndoCopy(slot);
    Windows().SetUndoRedo(slot, false, true);
}

void RedoRefEdit(int slot) {
    exchangeWithUndoCopy(slot);
    Windows().SetUndoRedo(slot, true, false);
}

double MaxRefY(const std::vector<CurvePoint>& points, int n) {
    if (points.empty()) return 0;
    double y = points[0].Y;
    for (int i = 1; i < n && i < static_cast<int>(points.size()); ++i)
        if (points[i].Y > y) y = points[i].Y;
    return y;
}

double MinRefY(const std::vector<CurvePoint>& points, int n) {
    if (points.empty()) return 0;
    double y = points[0].Y;
    for (int i = 1; i < n && i < static_cast<int>(points.size()); ++i)
        if (points[i].Y < y) y = points[i].Y;
    return y;
}
