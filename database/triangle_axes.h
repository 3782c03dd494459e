// The two in-plane axes that a face's triangle block stores per triangle.
#pragma once

#include <cstddef>

namespace vek {

// For each triangle (9 floats of positions), writes its first axis (the unit first edge) and its
// second axis (the second edge made perpendicular to the first, normalised unless it is zero):
// 6 floats per triangle.
void ComputeTriangleAxes(const float* positions, std::size_t triangles, float* axes);

}  // namespace vek
