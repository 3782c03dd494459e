// The colour of each record (or body) in pictures and mesh files: a palette of well-separated
// hues, repeated after its last colour.
#pragma once

#include <array>
#include <cstddef>

namespace vekgeom {

inline std::array<float, 3> PartColour(std::size_t index) {
  static const unsigned char kPalette[][3] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                                              {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {188, 189, 34},
                                              {23, 190, 207},  {127, 127, 127}};
  const unsigned char* c = kPalette[index % (sizeof(kPalette) / sizeof(kPalette[0]))];
  return {{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f}};
}

// A lighter shade of a colour, for the overlap pieces shown beside a record.
inline std::array<float, 3> LighterColour(const std::array<float, 3>& colour) {
  return {{0.5f + 0.5f * colour[0], 0.5f + 0.5f * colour[1], 0.5f + 0.5f * colour[2]}};
}

}  // namespace vekgeom
