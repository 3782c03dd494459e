// An axis-aligned box: the form boxes take inside the libraries and the tools. The interfaces hand
// boxes over as six doubles; the conversions below are the only places that know their orders.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "utils/tolerances.h"

namespace vek {

struct Box {
  std::array<double, 3> min{{0.0, 0.0, 0.0}};
  std::array<double, 3> max{{0.0, 0.0, 0.0}};

  // From six doubles in the kernel's and the database's order: minimum x, y, z, then maximum x, y, z.
  static Box FromMinMax(const double values[6]) {
    return Box{{{values[0], values[1], values[2]}}, {{values[3], values[4], values[5]}}};
  }
  // From six doubles in the order of the display's box sides: minimum and maximum x, then y, then z.
  static Box FromInterleaved(const double values[6]) {
    return Box{{{values[0], values[2], values[4]}}, {{values[1], values[3], values[5]}}};
  }
  // The six doubles minimum x, y, z, then maximum x, y, z.
  std::array<double, 6> MinMax() const { return {{min[0], min[1], min[2], max[0], max[1], max[2]}}; }
  void ToMinMax(double values[6]) const {
    for (int i = 0; i < 3; ++i) {
      values[i] = min[i];
      values[i + 3] = max[i];
    }
  }

  // The length of the diagonal.
  double Diagonal() const {
    const double dx = max[0] - min[0];
    const double dy = max[1] - min[1];
    const double dz = max[2] - min[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // Whether every bound is a finite number.
  bool IsFinite() const {
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(min[i]) || !std::isfinite(max[i])) return false;
    return true;
  }
  // Widens the box to hold `other` as well.
  void Widen(const Box& other) {
    for (int i = 0; i < 3; ++i) {
      min[i] = std::min(min[i], other.min[i]);
      max[i] = std::max(max[i], other.max[i]);
    }
  }
  // The box moved out by `margin` on every side.
  Box Enlarged(double margin) const {
    Box enlarged = *this;
    for (int i = 0; i < 3; ++i) {
      enlarged.min[i] -= margin;
      enlarged.max[i] += margin;
    }
    return enlarged;
  }
  // Whether `other` lies within this box, its bounds on this box's or inside them.
  bool Contains(const Box& other) const {
    for (int i = 0; i < 3; ++i)
      if (!(min[i] <= other.min[i] && other.max[i] <= max[i])) return false;
    return true;
  }
  // Whether the boxes are apart by more than kGeometryTolerance on some axis; touching boxes are not disjoint.
  bool Disjoint(const Box& other) const {
    for (int i = 0; i < 3; ++i)
      if (min[i] - other.max[i] > kGeometryTolerance || other.min[i] - max[i] > kGeometryTolerance) return true;
    return false;
  }
};

}  // namespace vek
