// The triangle block of one face, as the backing file and the database file hold it: for n
// triangles, their positions (9 floats each), then their normals (9 floats each), then each
// triangle's two in-plane axes (3 floats each, first then second, triangle after triangle); every
// float 32-bit little-endian. This is the one place of that layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vek {
namespace triangle_block {

constexpr std::size_t kFloatsPerTriangle = 24;
constexpr std::size_t kBytesPerTriangle = 4 * kFloatsPerTriangle;

constexpr std::int64_t Bytes(std::int64_t triangles) {
  return triangles * static_cast<std::int64_t>(kBytesPerTriangle);
}
constexpr std::size_t NormalsOffset(std::size_t triangles) { return 36 * triangles; }
constexpr std::size_t AxesOffset(std::size_t triangles) { return 72 * triangles; }

// For each triangle (9 floats of positions), writes its first axis (the unit first edge) and its
// second axis (the second edge made perpendicular to the first, normalised unless it is zero):
// 6 floats per triangle.
void ComputeTriangleAxes(const float* positions, std::size_t triangles, float* axes);

// The block of `triangles` triangles from their positions and normals; the axes are computed.
std::vector<char> Encode(const float* positions, const float* normals, std::size_t triangles);
// The block from floats already in the block's order (24 per triangle).
std::vector<char> EncodeFloats(const float* blockFloats, std::size_t triangles);
// Splits a block into its four arrays (9, 9, 3 and 3 floats per triangle).
void Decode(const char* block, std::size_t triangles, float* positions, float* normals, float* firstAxes,
            float* secondAxes);

}  // namespace triangle_block
}  // namespace vek
