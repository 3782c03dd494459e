#include "system/apart_union.h"

#include <algorithm>
#include <numeric>

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>

namespace VEK_System {

namespace {

// The root of a shape's group, with the paths halved on the way.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t s) {
  while (parent[s] != s) s = parent[s] = parent[parent[s]];
  return s;
}

}  // namespace

std::vector<std::vector<std::size_t>> ApartGroups(const std::vector<TopoDS_Shape>& shapes) {
  std::vector<Bnd_Box> boxes(shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    if (shapes[s].IsNull() || shapes[s].ShapeType() != TopAbs_SOLID) return {};
    // Widened by the shapes' tolerances, and by as much again.
    BRepBndLib::Add(shapes[s], boxes[s], Standard_False);
    if (boxes[s].IsVoid() || boxes[s].IsOpen()) return {};
    boxes[s].Enlarge(Precision::Confusion());
  }
  // Sweep along x: a box meets only boxes that start before it ends.
  std::vector<std::size_t> byStart(shapes.size());
  std::iota(byStart.begin(), byStart.end(), std::size_t{0});
  const auto start = [&](std::size_t s) { return boxes[s].CornerMin().X(); };
  std::sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) { return start(a) < start(b); });
  std::vector<std::size_t> parent(shapes.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (std::size_t i = 0; i < byStart.size(); ++i) {
    const std::size_t s = byStart[i];
    const double end = boxes[s].CornerMax().X();
    for (std::size_t j = i + 1; j < byStart.size() && start(byStart[j]) <= end; ++j) {
      const std::size_t other = byStart[j];
      if (!boxes[s].IsOut(boxes[other])) parent[Root(parent, s)] = Root(parent, other);
    }
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> groupOfRoot(shapes.size(), shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    std::size_t& group = groupOfRoot[Root(parent, s)];
    if (group == shapes.size()) {
      group = groups.size();
      groups.emplace_back();
    }
    groups[group].push_back(s);
  }
  return groups;
}

bool SolidsLieApart(const std::vector<TopoDS_Shape>& shapes) {
  return !shapes.empty() && ApartGroups(shapes).size() == shapes.size();
}

}  // namespace VEK_System
