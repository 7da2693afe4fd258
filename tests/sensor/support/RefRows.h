#pragma once

#include "sensor/model/CodeModule.h"

#include <cstdint>
#include <vector>

// A reference-table row as tests write it.
struct Row {
    double x;
    double y;
    bool segment = false;
    std::int16_t algorithm = AlgorithmLine;
};

// Writes rows 1..n of a slot's table as given and clears the rest.
inline void SetRows(int slot, const std::vector<Row>& rows) {
    RefTable& t = g_RefPoints[slot];
    for (RefPoint& p : t)
        p = RefPoint{};
    int r = 1;
    for (const Row& row : rows) {
        t[r].Used = true;
        t[r].X = row.x;
        t[r].Y = row.y;
        t[r].SegmentPoint = row.segment;
        t[r].Algorithm = row.algorithm;
        ++r;
    }
}
