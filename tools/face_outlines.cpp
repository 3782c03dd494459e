#include "tools/face_outlines.h"

#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace vekgeom {

namespace {

using Corner = std::array<float, 3>;

// Corners compared by their bits: a triangulation repeats a shared corner's coordinates exactly.
struct CornerOrder {
  bool operator()(const Corner& a, const Corner& b) const {
    return std::memcmp(a.data(), b.data(), sizeof a) < 0;  // NOLINT(bugprone-suspicious-memory-comparison): bits
  }
};

}  // namespace

void AppendFaceBoundary(const float* triangles, std::size_t count, std::vector<float>& segments) {
  using Side = std::pair<Corner, Corner>;
  struct SideOrder {
    bool operator()(const Side& a, const Side& b) const {
      const CornerOrder less;
      return less(a.first, b.first) || (!less(b.first, a.first) && less(a.second, b.second));
    }
  };
  // Each side with how many triangles have it, and where it first came, to keep the triangles' order.
  std::map<Side, std::pair<std::size_t, std::size_t>, SideOrder> sides;
  std::vector<Side> order;
  for (std::size_t t = 0; t < count; ++t) {
    const float* p = triangles + 9 * t;
    for (int k = 0; k < 3; ++k) {
      Corner a = {{p[3 * k], p[3 * k + 1], p[3 * k + 2]}};
      const int next = (k + 1) % 3;
      Corner b = {{p[3 * next], p[3 * next + 1], p[3 * next + 2]}};
      if (CornerOrder()(b, a)) std::swap(a, b);
      const auto entry = sides.emplace(Side(a, b), std::make_pair(std::size_t{0}, order.size()));
      if (entry.second) order.push_back(entry.first->first);
      ++entry.first->second.first;
    }
  }
  for (const Side& side : order) {
    if (sides[side].first != 1) continue;
    segments.insert(segments.end(), side.first.begin(), side.first.end());
    segments.insert(segments.end(), side.second.begin(), side.second.end());
  }
}

}  // namespace vekgeom
