// The two tolerances of the module's geometry, each defined once so that every test of "the same"
// or "used up" agrees with every other.
#pragma once

namespace vek {

// 2^-23, the spacing of floats near 1: how far apart unit vectors, ratios, areas and coordinates may
// lie and still count as the same, whatever the model's size.
constexpr double kGeometryTolerance = 1.1920928955078125e-07;
// 2^-52, the spacing of doubles near 1: what rounding may leave of an area or a volume used up.
constexpr double kUsedUpRemainder = 2.220446049250313e-16;

}  // namespace vek
