#include "database/triangle_axes.h"

#include <cmath>

namespace vek {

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
  if (g == 0.0) g = 1.0;
  for (int k = 0; k < 3; ++k) first[k] = static_cast<float>(u[k] / g);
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

}  // namespace vek
