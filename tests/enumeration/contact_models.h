// Models made in code for the enumeration tests: solids that touch face to face as the parts of an
// assembly do, and solids that overlap.
#pragma once

#include <vector>

#include "tests/support/real_bodies.h"

namespace vek_test {

// `base` minus a hole of `radius` along `axis` through `centre`.
inline shared_ptr<IVEKTopolBody> Drilled(const shared_ptr<IVEKTopolBody>& base, const Point3& centre,
                                         const Point3& axis, double radius, double length) {
  vek_long error = 0;
  const std::vector<shared_ptr<IVEKTopolBody>> result =
      Combine(base, eVEKBooleanSubtract, {RealCylinder(centre, axis, radius, length)}, error);
  return result.size() == 1 && error == 0 ? result.front() : shared_ptr<IVEKTopolBody>();
}

// `units` units side by side along x from y = `y`, each: two plates stacked flush with a bolt
// filling the hole through both, and a block on the upper plate with a shaft filling the bore
// through it. The plates of neighbouring units abut, so their top and bottom faces merge in a
// union. A row at y 30 or more from another stands apart from it.
inline std::vector<shared_ptr<IVEKTopolBody>> ContactUnits(int units, double y = 0.0) {
  std::vector<shared_ptr<IVEKTopolBody>> solids;
  for (int u = 0; u < units; ++u) {
    const double x = 20.0 * u;
    solids.push_back(Drilled(RealBox({x, y, 0}, {x + 20, y + 10, 2}), {x + 5, y + 5, -1}, {0, 0, 1}, 1.5, 4));
    solids.push_back(Drilled(RealBox({x, y, 2}, {x + 20, y + 10, 4}), {x + 5, y + 5, 1}, {0, 0, 1}, 1.5, 4));
    solids.push_back(RealCylinder({x + 5, y + 5, -1}, {0, 0, 1}, 1.5, 6));
    solids.push_back(Drilled(RealBox({x + 10, y + 2, 4}, {x + 16, y + 8, 9}), {x + 13, y + 1, 6.5}, {0, 1, 0}, 1, 8));
    solids.push_back(RealCylinder({x + 13, y, 6.5}, {0, 1, 0}, 1, 10));
  }
  return solids;
}

// Two boxes that overlap and a cylinder through both.
inline std::vector<shared_ptr<IVEKTopolBody>> OverlappingSolids() {
  return {RealBox({0, 0, 0}, {10, 10, 10}), RealBox({5, 5, 5}, {15, 12, 20}),
          RealCylinder({12, 5, -5}, {0, 0, 1}, 3, 30)};
}

}  // namespace vek_test
