// The edges of a face seen in its triangles: the sides that only one of its triangles has.
#pragma once

#include <cstddef>
#include <vector>

namespace vekgeom {

// Appends the boundary of a face's triangles (9 floats each; corners shared by equal coordinates)
// to `segments`, 6 floats a segment: the face's edges, holes included. Seams, whose corners
// coincide on both sides, are inner sides and are left out.
void AppendFaceBoundary(const float* triangles, std::size_t count, std::vector<float>& segments);

}  // namespace vekgeom
