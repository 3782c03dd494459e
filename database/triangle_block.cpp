/*
 * Converts the triangle data of a face between float arrays and the byte block stored for it.
 * Encode works out the axes in a temporary array and then writes three sections, placed by the
 * header's offset functions. Decode reads with the same offsets, so a change of layout must reach
 * both. EncodeFloats takes floats already in block order and computes nothing.
 */
#include "database/triangle_block.h"

#include <cmath>

#include "object_model/binary_io.h"

namespace vek {
namespace triangle_block {

namespace {

// The two in-plane axes of a triangle: the unit first edge, and the second
// edge made perpendicular to it and normalised.
void TriangleAxes(const float* p, float* first, float* second) {
  double u[3];
  double w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = static_cast<double>(p[3 + k] - p[k]);
    w[k] = static_cast<double>(p[6 + k] - p[k]);
  }
  double g = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // An edge of length zero is divided by 1 instead, so the first axis comes out as zero rather
  // than NaN.
  if (g == 0.0) g = 1.0;
  for (int k = 0; k < 3; ++k) first[k] = static_cast<float>(u[k] / g);
  // h is the share of the first edge to take off the second. For corners (0,0,0), (2,0,0),
  // (1,3,0): g = 2, h = 2 / 4 = 0.5, and (1,3,0) - 0.5 * (2,0,0) = (0,3,0), which is normalised to
  // (0,1,0).
  const double h = (w[0] * u[0] + w[1] * u[1] + w[2] * u[2]) / (g * g);
  for (int k = 0; k < 3; ++k) second[k] = static_cast<float>(w[k] - h * u[k]);
  const float length = std::sqrt(second[0] * second[0] + second[1] * second[1] + second[2] * second[2]);
  if (length != 0.0f)
    for (int k = 0; k < 3; ++k) second[k] = static_cast<float>(static_cast<double>(second[k]) / length);
}

}  // namespace

void ComputeTriangleAxes(const float* positions, std::size_t triangles, float* axes) {
  for (std::size_t t = 0; t < triangles; ++t) TriangleAxes(positions + 9 * t, axes + 6 * t, axes + 6 * t + 3);
}

std::vector<char> Encode(const float* positions, const float* normals, std::size_t triangles) {
  std::vector<float> axes(6 * triangles);
  ComputeTriangleAxes(positions, triangles, axes.data());
  std::vector<char> block(kBytesPerTriangle * triangles);
  binary::FloatsToBytes(positions, 9 * triangles, block.data());
  binary::FloatsToBytes(normals, 9 * triangles, block.data() + NormalsOffset(triangles));
  binary::FloatsToBytes(axes.data(), 6 * triangles, block.data() + AxesOffset(triangles));
  return block;
}

std::vector<char> EncodeFloats(const float* blockFloats, std::size_t triangles) {
  std::vector<char> block(kBytesPerTriangle * triangles);
  binary::FloatsToBytes(blockFloats, kFloatsPerTriangle * triangles, block.data());
  return block;
}

void Decode(const char* block, std::size_t triangles, float* positions, float* normals, float* firstAxes,
            float* secondAxes) {
  binary::BytesToFloats(block, 9 * triangles, positions);
  binary::BytesToFloats(block + NormalsOffset(triangles), 9 * triangles, normals);
  const char* axes = block + AxesOffset(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    // An axis is 12 bytes, so a triangle's pair takes 24, with the second axis halfway.
    binary::BytesToFloats(axes + 24 * t, 3, firstAxes + 3 * t);
    binary::BytesToFloats(axes + 24 * t + 12, 3, secondAxes + 3 * t);
  }
}

}  // namespace triangle_block
}  // namespace vek
