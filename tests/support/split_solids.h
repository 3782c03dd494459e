// Solids whose faces come split in two across the middle, as a union of two halves leaves them
// before its coplanar pieces are merged: the kernel's own primitives never come so, but bodies read
// from model files often do.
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

}  // namespace vek_test
