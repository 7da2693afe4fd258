#pragma once

#include <cstdint>

// The sensor-formula library: it holds one conversion model, built from a table of reference
// points and evaluated for each reading. There is no handle; every evaluation uses the model built
// last, and a build always replaces (and first drops) the model held before.
//
// The table is divided into segments: a segment starts at each point marked as a segment point
// (the first point always starts one) and runs up to the next segment point. Each segment uses the
// algorithm of the point that starts it:
//  - linear interpolation between neighbouring points; it runs on into the first point of the
//    next segment, so a chain of linear segments is continuous, and it extrapolates below the
//    first and above the last point with the outermost pair of points;
//  - least squares: one straight line fitted to the segment's own points (at least
//    SEN_MinLeastPoints of them); a segment whose points all share one X gives their mean Y.
// Every finite input gives a finite result, with or without a model.

// One reference point, X the input value and Y the output value (16 bytes).
struct SEN_CurvePoint {
    double X;
    double Y;
};

// The algorithm and segment code of one point (2 bytes).
struct SEN_CurveCode {
    std::uint8_t Algorithm;  // SEN_AlgorithmLine or, for any other value, least squares
    std::uint8_t Segment;    // 1 when the point starts a segment
};

static_assert(sizeof(SEN_CurvePoint) == 16);
static_assert(sizeof(SEN_CurveCode) == 2);

inline constexpr std::uint8_t SEN_AlgorithmLine = 0;
inline constexpr std::uint8_t SEN_AlgorithmLeast = 1;
inline constexpr int SEN_MinLeastPoints = 5;

// Results of SEN_NewBuild_Z.
inline constexpr std::uint8_t SEN_Built = 0;
inline constexpr std::uint8_t SEN_OutOfMemory = 1;
// A least-squares segment has fewer than SEN_MinLeastPoints points, or the points can't make a
// model at all (fewer than two, or a value that is not a finite number).
inline constexpr std::uint8_t SEN_TooFewPoints = 2;

// Drops the model. Always 0.
std::int32_t SEN_Free();

// Builds the model from n points and their codes. The library keeps its own copy, ordered by X
// (points with equal X keep their order), so the caller may reuse both arrays at once. After a
// failed build the library holds no model.
std::uint8_t SEN_NewBuild_Z(std::int32_t n, const SEN_CurvePoint* points,
                            const SEN_CurveCode* codes);

// The model's output for x; x itself while no model is held.
double SEN_Meas_Z(double x);
