// Solids that the kernel's own primitives never make: faces split in two across the middle, as a
// union of two halves leaves them before its coplanar pieces are merged (bodies read from model
// files often come so), and a solid whose shells cross each other, on which the kernel's Booleans
// give wrong volumes.
#pragma once

#include <array>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace vek_test {

using Point3 = std::array<double, 3>;

// A box whose faces along `axis` are split at its middle plane across it.
shared_ptr<IVEKTopolBody> MakeSplitBox(const Point3& min, const Point3& max, int axis);
// A cylinder along `axis` whose side is two half faces and whose ends are split across.
shared_ptr<IVEKTopolBody> MakeSplitCylinder(const Point3& base, int axis, double radius, double length);
// One solid bounded by the shells of two boxes that overlap: its faces cross each other, which the
// kernel's checker does not look at; its volume counts their common part twice.
shared_ptr<IVEKTopolBody> MakeCrossingShells(const Point3& min1, const Point3& max1, const Point3& min2,
                                             const Point3& max2);

}  // namespace vek_test
