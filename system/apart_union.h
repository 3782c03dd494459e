// A union of solids that lie apart from each other is those solids: the general Boolean would find
// nothing to intersect, yet classify and rebuild everything. Likewise a union of groups of solids
// that lie apart from each other is the union of each group, side by side.
#pragma once

#include <cstddef>
#include <vector>

#include <Bnd_Box.hxx>
#include <TopoDS_Shape.hxx>

namespace VEK_System {

// The box of a shape widened such that the boxes of two shapes that the kernel's general Boolean
// may join (their distance within their tolerances) meet: by twice its largest tolerance and the
// kernel's confusion.
Bnd_Box NearnessBox(const TopoDS_Shape& shape);

// The shapes in groups that lie apart from each other: two solids are in one group when the
// NearnessBoxes of a face of each touch or overlap, or when one holds the other. Each group lists its shapes in their
// order; the groups are in the order of their first shapes. Empty when a shape is not one solid.
std::vector<std::vector<std::size_t>> ApartGroups(const std::vector<TopoDS_Shape>& shapes);

// True when every shape is one solid and any two lie apart as above, so that their union is the
// solids as they are.
bool SolidsLieApart(const std::vector<TopoDS_Shape>& shapes);

}  // namespace VEK_System
