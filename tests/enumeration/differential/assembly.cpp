/*
 * Turns a seed into a random assembly of solids, groups and an optional domain, held as plain
 * descriptions until MakeSolid builds kernel bodies from them. Generate picks a family of layouts
 * from the seed and passes one random generator through the family, then ChooseGroups, then
 * ChooseDomain, so each draw affects the ones after it. Groups name solids by their index in the
 * list, which is why the solids must be complete before groups are chosen. Without derives a
 * smaller assembly by dropping one solid and renumbering the groups, and ToCode prints an assembly
 * as calls to the small shape helpers defined here.
 */
#include "tests/enumeration/differential/assembly.h"

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "tests/support/odd_solids.h"
#include "vek/system_helpers.h"

namespace vek_differential {

namespace {

// The axis is 0, 1 or 2 for x, y or z and is used directly as an index, so 1 gives {0, 1, 0}.
Point3 AxisVector(int axis) {
  Point3 v{0, 0, 0};
  v[static_cast<std::size_t>(axis)] = 1.0;
  return v;
}

SolidSpec Box(const Point3& min, const Point3& max) {
  SolidSpec s;
  s.shape = SolidSpec::Shape::kBox;
  s.min = min;
  s.max = max;
  return s;
}

SolidSpec Cylinder(const Point3& base, int axis, double radius, double length) {
  SolidSpec s;
  s.shape = SolidSpec::Shape::kCylinder;
  s.base = base;
  s.axis = axis;
  s.radius = radius;
  s.length = length;
  return s;
}

// The bounds describe the block, while base, axis, radius and length describe the cylinder cut out
// of it. The shape is set after Box has filled in its own, so the order matters.
SolidSpec Drilled(const Point3& min, const Point3& max, const Point3& at, int axis, double radius, double length) {
  SolidSpec s = Box(min, max);
  s.shape = SolidSpec::Shape::kDrilledBox;
  s.base = at;
  s.axis = axis;
  s.radius = radius;
  s.length = length;
  return s;
}

SolidSpec Sphere(const Point3& centre, double radius) {
  SolidSpec s;
  s.shape = SolidSpec::Shape::kSphere;
  s.base = centre;
  s.radius = radius;
  return s;
}

// The same shapes with faces split in two along the middle across `axis`, as an unsimplified
// union of two halves leaves them.
SolidSpec SplitBox(const Point3& min, const Point3& max, int axis) {
  SolidSpec s = Box(min, max);
  s.shape = SolidSpec::Shape::kSplitBox;
  s.axis = axis;
  return s;
}

// Reuses the cylinder's fields and changes only the shape, so Extent can treat both alike.
SolidSpec SplitCylinder(const Point3& base, int axis, double radius, double length) {
  SolidSpec s = Cylinder(base, axis, radius, length);
  s.shape = SolidSpec::Shape::kSplitCylinder;
  return s;
}

std::string P(const Point3& p) {
  std::ostringstream out;
  // Seventeen significant digits are enough for a double to read back as exactly the same value,
  // which matters for gaps as small as 5e-8.
  out.precision(17);
  out << "{" << p[0] << ", " << p[1] << ", " << p[2] << "}";
  return out.str();
}

// The box around a solid, for the default domain.
void Extent(const SolidSpec& s, Point3& min, Point3& max) {
  // A hole only removes material, so a drilled box keeps the bounds of its block. A cylinder at
  // {4, 3, 2} along z with radius 1 and length 2 gives {3, 2, 2} to {5, 4, 4}.
  switch (s.shape) {
    case SolidSpec::Shape::kBox:
    case SolidSpec::Shape::kDrilledBox:
    case SolidSpec::Shape::kSplitBox:
      min = s.min;
      max = s.max;
      return;
    case SolidSpec::Shape::kCylinder:
    case SolidSpec::Shape::kSplitCylinder:
      for (std::size_t k = 0; k < 3; ++k) {
        const bool along = static_cast<int>(k) == s.axis;
        min[k] = along ? s.base[k] : s.base[k] - s.radius;
        max[k] = along ? s.base[k] + s.length : s.base[k] + s.radius;
      }
      return;
    case SolidSpec::Shape::kSphere:
      for (std::size_t k = 0; k < 3; ++k) {
        min[k] = s.base[k] - s.radius;
        max[k] = s.base[k] + s.radius;
      }
      return;
  }
}

// Every draw advances the one engine, so adding, removing or moving a draw changes everything
// generated after it for the same seed. The standard fixes the engine's output but not how the
// distributions use it, so assemblies can differ between standard libraries.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Both ends are included, and low must not exceed high.
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
  // A value on the half-unit grid, so that faces of different solids often meet exactly.
  double Grid(double low, double high) { return 0.5 * Int(static_cast<int>(2 * low), static_cast<int>(2 * high)); }
  // The list must not be empty. A repeated value is drawn more often: {2, 2, 3} gives 2 two times
  // in three. The result refers into the list, so with a temporary list it has to be copied within
  // the same expression.
  template <class T>
  const T& Pick(const std::vector<T>& values) {
    return values[static_cast<std::size_t>(Int(0, static_cast<int>(values.size()) - 1))];
  }

 private:
  std::mt19937_64 engine_;
};

// Blocks flush side by side along x, bars lying across their tops (some ending on a shared edge),
// cylinders standing on them.
void FlushBlocksWithBars(Random& r, AssemblySpec& a) {
  const int blocks = r.Int(2, 4);
  const double depth = r.Pick<double>({6, 8, 10});
  const bool level = r.Chance(0.7);
  const double h0 = r.Pick<double>({3, 5});
  // Block b spans edges[b] to edges[b + 1], so there is one more edge than there are blocks.
  std::vector<double> edges = {0};
  std::vector<double> heights;
  for (int b = 0; b < blocks; ++b) {
    edges.push_back(edges.back() + r.Grid(4, 10));
    heights.push_back(level ? h0 : r.Pick<double>({3, 4, 5}));
    a.solids.push_back(Box({edges[b], 0, 0}, {edges[b + 1], depth, heights.back()}));
  }
  // Bars in bands of y that do not overlap, each lying on the highest block it crosses.
  double y = r.Grid(0, 2);
  std::vector<std::array<double, 4>> footprints;  // x0, x1, y0, y1
  const int bars = r.Int(1, 3);
  for (int k = 0; k < bars && y < depth; ++k) {
    const double width = r.Pick<double>({1, 2});
    // The loop guarantees y < depth, so the bar has a positive width even when cut off at the
    // depth. It may reach up to 1 beyond the blocks.
    const double y1 = std::min(depth + r.Pick<double>({0, 0, 1}), y + width);
    const int first = r.Int(0, blocks - 1);
    const int last = r.Int(first, blocks - 1);
    // Start before the first block, on an edge or inside; end on a shared edge or inside.
    const double x0 =
        r.Chance(0.5) ? edges[static_cast<std::size_t>(first)] - r.Pick<double>({1, 0})
                      : r.Grid(edges[static_cast<std::size_t>(first)], edges[static_cast<std::size_t>(first) + 1] - 1);
    // The bar is at least 1 long and never passes the end of its last block, because x0 is at
    // least 1 short of the end of the first block it crosses.
    const double x1 = r.Chance(0.5) ? edges[static_cast<std::size_t>(last) + 1]
                                    : std::max(x0 + 1, r.Grid(edges[static_cast<std::size_t>(last)] + 1,
                                                              edges[static_cast<std::size_t>(last) + 1]));
    // The strict comparisons leave out a block that only shares an edge with the bar. With edges
    // 0, 4, 10 and heights 3, 5, a bar from 1 to 4 lies at 3, but one from 1 to 4.5 lies at 5.
    double top = 0;
    for (std::size_t b = 0; b < heights.size(); ++b)
      if (edges[b] < x1 && edges[b + 1] > x0) top = std::max(top, heights[b]);
    a.solids.push_back(Box({x0, y, top}, {x1, y1, top + r.Pick<double>({1, 2})}));
    footprints.push_back({x0, x1, y, y1});
    // The next band starts at or beyond the end of this one, so bars may touch but cannot overlap.
    y = y1 + r.Grid(0, 2);
  }
  const int cylinders = r.Int(0, 2);
  for (int k = 0; k < cylinders; ++k) {
    const std::size_t b = static_cast<std::size_t>(r.Int(0, blocks - 1));
    const double radius = r.Pick<double>({0.5, 1, 1.5});
    const double cx = r.Grid(edges[b] + radius, edges[b + 1] - radius);
    const double cy = r.Grid(radius, depth - radius);
    // The circle is tested by its bounding square, and contact along an edge is allowed. A
    // cylinder that does not fit is skipped and not drawn again, so there may be fewer than
    // chosen.
    bool free = true;
    for (const auto& f : footprints)
      free = free && (cx + radius <= f[0] || cx - radius >= f[1] || cy + radius <= f[2] || cy - radius >= f[3]);
    if (!free || cx - radius < edges[b] || cx + radius > edges[b + 1]) continue;
    a.solids.push_back(Cylinder({cx, cy, heights[b]}, 2, radius, r.Pick<double>({1, 2, 3})));
    // Recording the square keeps later cylinders clear of this one too.
    footprints.push_back({cx - radius, cx + radius, cy - radius, cy + radius});
  }
  a.touchingOnly = true;
}

// Plates stacked flush with a bolt filling the hole through them, a nut on top, units side by side.
void PlatesAndBolts(Random& r, AssemblySpec& a) {
  const int units = r.Int(1, 2);
  for (int u = 0; u < units; ++u) {
    const double x = 12.0 * u;
    const int plates = r.Int(1, 3);
    const double radius = r.Pick<double>({1, 1.5});
    // The axis starts at z -1, below the lowest plate, and is shared by the holes and the bolt so
    // that they line up exactly.
    const Point3 axisPoint{x + r.Grid(3, 9), r.Grid(3, 5), -1};
    double z = 0;
    for (int p = 0; p < plates; ++p) {
      const double t = r.Pick<double>({1, 2});
      // The cut runs from z -1 to 19, while three plates and a nut reach 7.5 at most, so the hole
      // always goes right through.
      a.solids.push_back(Drilled({x, 0, z}, {x + 12, 8, z + t}, axisPoint, 2, radius, 20));
      z += t;
    }
    const bool nut = r.Chance(0.5);
    if (nut)
      a.solids.push_back(Drilled({axisPoint[0] - 2.5, axisPoint[1] - 2.5, z},
                                 {axisPoint[0] + 2.5, axisPoint[1] + 2.5, z + 1.5}, axisPoint, 2, radius, 20));
    const double below = r.Pick<double>({0, 1});
    const double above = r.Pick<double>({0, 1, 2});
    // The bolt has the radius of the hole and so fills it. Plates of 1 and 2 with a nut, 1 below
    // and 2 above give a length of 1 + 3 + 1.5 + 2 = 7.5, from z -1 to 6.5.
    a.solids.push_back(Cylinder({axisPoint[0], axisPoint[1], -below}, 2, radius, below + z + (nut ? 1.5 : 0) + above));
  }
  a.touchingOnly = true;
}

// Blocks on a grid of cells, some shifted by half a cell: shared and coplanar faces of several bodies.
void CoplanarBlocks(Random& r, AssemblySpec& a) {
  const double cell = r.Pick<double>({4, 5});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (!r.Chance(0.55)) continue;
      const double shift = (i == 1 && r.Chance(0.3)) ? cell / 2 : 0.0;
      // A shifted column of cells would overlap its neighbours: it keeps only its first cell.
      if (shift != 0.0 && j > 0) continue;
      a.solids.push_back(
          Box({i * cell, j * cell + shift, 0}, {(i + 1) * cell, (j + 1) * cell + shift, r.Pick<double>({2, 2, 3})}));
    }
  // All nine cells can be skipped by chance; one block then keeps the assembly from being empty.
  if (a.solids.empty()) a.solids.push_back(Box({0, 0, 0}, {cell, cell, 2}));
  a.touchingOnly = true;
}

// Solids that share volume.
void Overlapping(Random& r, AssemblySpec& a) {
  // Corners lie within a cube of side 6, which makes shared volume likely, but nothing enforces
  // it. touchingOnly is therefore left as it was.
  const int count = r.Int(2, 4);
  for (int k = 0; k < count; ++k) {
    const Point3 at{r.Grid(0, 6), r.Grid(0, 6), r.Grid(0, 6)};
    switch (r.Int(0, 3)) {
      case 0:
        a.solids.push_back(Box(at, {at[0] + r.Grid(2, 6), at[1] + r.Grid(2, 6), at[2] + r.Grid(2, 6)}));
        break;
      case 1:
        a.solids.push_back(Cylinder(at, r.Int(0, 2), r.Pick<double>({1, 1.5, 2}), r.Grid(2, 8)));
        break;
      case 2:
        a.solids.push_back(Sphere(at, r.Pick<double>({1.5, 2, 3})));
        break;
      default:
        // The hole passes through the middle of the 6 by 4 face, from 1 below the block to well
        // above its height of 3.
        a.solids.push_back(Drilled(at, {at[0] + 6, at[1] + 4, at[2] + 3}, {at[0] + 3, at[1] + 2, at[2] - 1}, 2, 1, 10));
        break;
    }
  }
}

// Blocks along x a hair apart, around the distance where solids start to count as touching.
void NearlyTouching(Random& r, AssemblySpec& a) {
  const std::vector<double> gaps = {0, 5e-8, 1e-7, 1.5e-7, 2e-7, 2.1e-7, 2.5e-7, 3e-7, 4e-7, 6e-7, 1e-6};
  const int count = r.Int(2, 3);
  double x = 0;
  for (int k = 0; k < count; ++k) {
    const double width = r.Grid(2, 5);
    const double high = r.Chance(0.5) ? 3 : r.Pick<double>({2, 4});
    a.solids.push_back(Box({x, 0, 0}, {x + width, 4, high}));
    // The gap is added to the running position, so a block of width 2 followed by a gap of 1e-7
    // puts the next one at 2.0000001. Gaps add up along the row.
    x += width + r.Pick(gaps);
  }
  a.touchingOnly = true;
}

// Solids whose faces come split in two, alone, flush with others or well apart inside the domain.
void SplitFaces(Random& r, AssemblySpec& a) {
  const int count = r.Int(1, 3);
  double x = 0;
  for (int k = 0; k < count; ++k) {
    // The width is the solid's slot along x. A split cylinder is centred in it with a radius of at
    // most half the width, so width 3 gives radius 1.5 and width 6 is capped at 2.
    const double width = r.Grid(3, 6);
    if (r.Chance(0.5)) a.solids.push_back(SplitBox({x, 0, 0}, {x + width, 4, 3}, r.Int(0, 2)));
    else a.solids.push_back(SplitCylinder({x + width / 2, 2, 0}, 2, std::min(2.0, width / 2), 3));
    x += width + (r.Chance(0.5) ? 0.0 : r.Grid(1, 3));
  }
  a.touchingOnly = true;
}

// Rows of units far apart from each other, which a union unites each on its own.
void RowsApart(Random& r, AssemblySpec& a) {
  const int rows = r.Int(2, 3);
  for (int row = 0; row < rows; ++row) {
    // Rows start 30 apart and are 6 deep, which leaves 24 between them.
    const double y = 30.0 * row;
    const double x = r.Grid(0, 4);
    // This block is always made, so no row is empty; the optional block abuts its end and the
    // optional cylinder stands on its top.
    a.solids.push_back(Box({x, y, 0}, {x + 10, y + 6, 2}));
    if (r.Chance(0.7)) a.solids.push_back(Box({x + 10, y, 0}, {x + 16, y + 6, r.Pick<double>({2, 3})}));
    if (r.Chance(0.6)) a.solids.push_back(Cylinder({x + 4, y + 3, 2}, 2, 1, 2));
  }
  a.touchingOnly = true;
}

// Groups of several kinds over the solids.
void ChooseGroups(Random& r, AssemblySpec& a) {
  const int n = static_cast<int>(a.solids.size());
  std::vector<int> all(static_cast<std::size_t>(n));
  for (int s = 0; s < n; ++s) all[static_cast<std::size_t>(s)] = s;
  // With fewer than two solids there is nothing to split, so the single group is taken without a
  // draw. Otherwise one group of all has five chances in ten, the two splits two each, and the
  // lone pair one.
  const int choice = n < 2 ? 0 : r.Int(0, 9);
  if (choice < 5) {
    a.groups.push_back(GroupSpec{0, all});
  } else if (choice < 7) {  // a kind-0 group and a kind-1 group
    // Splitting between 1 and n - 1 leaves at least one solid in either group.
    const int split = r.Int(1, n - 1);
    a.groups.push_back(GroupSpec{0, std::vector<int>(all.begin(), all.begin() + split)});
    a.groups.push_back(GroupSpec{1, std::vector<int>(all.begin() + split, all.end())});
  } else if (choice < 9) {  // several kind-0 groups
    int start = 0;
    while (start < n) {
      // The size never exceeds what is left, so the loop ends exactly at n. Five solids with sizes
      // 2, 1, 2 give {0, 1}, {2}, {3, 4}.
      const int size = r.Int(1, n - start);
      a.groups.push_back(GroupSpec{0, std::vector<int>(all.begin() + start, all.begin() + start + size)});
      start += size;
    }
  } else {  // one body alone, then what is left without another
    const int one = r.Int(0, n - 1);
    a.groups.push_back(GroupSpec{0, {one}});
    // The remainder wraps from the last solid to the first, and with n at least 2 the two differ.
    // Further solids are then in no group.
    a.groups.push_back(GroupSpec{1, {(one + 1) % n}});
  }
}

// A domain that cuts through the model or touches it, now and then.
void ChooseDomain(Random& r, AssemblySpec& a) {
  // Seven times in ten the domain stays empty, meaning that none was chosen here.
  const int choice = r.Int(0, 9);
  if (choice < 7 || a.solids.empty()) return;
  Point3 min, max;
  // Starting from a real solid avoids placeholder bounds that could widen the result.
  Extent(a.solids.front(), min, max);
  for (const SolidSpec& s : a.solids) {
    Point3 lo, hi;
    Extent(s, lo, hi);
    for (std::size_t k = 0; k < 3; ++k) {
      min[k] = std::min(min[k], lo[k]);
      max[k] = std::max(max[k], hi[k]);
    }
  }
  // The order is the three minima, then the three maxima.
  a.domain = {min[0], min[1], min[2], max[0], max[1], max[2]};
  if (choice == 7) return;  // the model's own box: solids touch the domain
  // Cut through the model above half its height; never all of it away.
  a.domain[5] = min[2] + 0.5 * std::max(1.0, std::floor(max[2] - min[2]));
  // The low sides move out by 1, while the high x and y sides stay on the model's bounds and still
  // touch it. For a model from z 0 to 5 the top is now at 2.5.
  a.domain[0] -= 1;
  a.domain[1] -= 1;
  a.domain[2] -= 1;
}

}  // namespace

shared_ptr<IVEKTopolBody> MakeSolid(const SolidSpec& s) {
  // The axis is worked out for every shape, so even a box or a sphere must carry a value from 0 to
  // 2.
  const Point3 axis = AxisVector(s.axis);
  switch (s.shape) {
    case SolidSpec::Shape::kBox:
      return VEK_System::MakeBox(s.min.data(), s.max.data());
    case SolidSpec::Shape::kCylinder:
      return VEK_System::MakeCylinder(s.base.data(), axis.data(), s.radius, s.length);
    case SolidSpec::Shape::kSphere:
      return VEK_System::MakeSphere(s.base.data(), s.radius);
    case SolidSpec::Shape::kSplitBox:
      return vek_test::MakeSplitBox(s.min, s.max, s.axis);
    case SolidSpec::Shape::kSplitCylinder:
      return vek_test::MakeSplitCylinder(s.base, s.axis, s.radius, s.length);
    case SolidSpec::Shape::kDrilledBox: {
      const shared_ptr<IVEKTopolBody> box = VEK_System::MakeBox(s.min.data(), s.max.data());
      const shared_ptr<IVEKTopolBody> hole = VEK_System::MakeCylinder(s.base.data(), axis.data(), s.radius, s.length);
      if (!box || !hole) return shared_ptr<IVEKTopolBody>();
      vek_shared_array<shared_ptr<IVEKTopolBody>> tools, result;
      tools.resize(1);
      tools[0] = hole;
      vek_long error = 0;
      // A drilled box counts as made only if the call succeeds, reports no error and leaves
      // exactly one body. Otherwise the caller gets a null pointer, which it has to check for.
      if (box->Boolean(eVEKBooleanSubtract, tools, error, result) != VEK_OK || error != 0 || result.size() != 1)
        return shared_ptr<IVEKTopolBody>();
      return result[0];
    }
  }
  return shared_ptr<IVEKTopolBody>();
}

// The index s must name an existing solid. Seed, family and domain are copied unchanged, so the
// result no longer matches what Generate gives for that seed, and the domain is not fitted to the
// solids that remain.
AssemblySpec Without(const AssemblySpec& assembly, std::size_t s) {
  AssemblySpec smaller = assembly;
  smaller.solids.erase(smaller.solids.begin() + static_cast<std::ptrdiff_t>(s));
  smaller.groups.clear();
  for (const GroupSpec& group : assembly.groups) {
    GroupSpec kept{group.kind, {}};
    for (const int b : group.bodies) {
      if (b == static_cast<int>(s)) continue;
      // Solids after the removed one move down by one place, and the group has to follow. Removing
      // solid 1 turns {0, 1, 3} into {0, 2}.
      kept.bodies.push_back(b > static_cast<int>(s) ? b - 1 : b);
    }
    // A group that held only the removed solid is dropped, so no empty group is passed on.
    if (!kept.bodies.empty()) smaller.groups.push_back(kept);
  }
  return smaller;
}

// The seed line is printed as a comment and the solids as a braced list of helper calls, so that
// part can be pasted back into code. The argument order must follow the helpers' signatures.
std::string ToCode(const AssemblySpec& a) {
  std::ostringstream out;
  out.precision(17);
  out << "// seed " << a.seed << " (" << a.family << ")\n{";
  for (const SolidSpec& s : a.solids) {
    out << "\n  ";
    switch (s.shape) {
      case SolidSpec::Shape::kBox:
        out << "Box(" << P(s.min) << ", " << P(s.max) << "),";
        break;
      case SolidSpec::Shape::kCylinder:
        out << "Cylinder(" << P(s.base) << ", " << s.axis << ", " << s.radius << ", " << s.length << "),";
        break;
      case SolidSpec::Shape::kSphere:
        out << "Sphere(" << P(s.base) << ", " << s.radius << "),";
        break;
      case SolidSpec::Shape::kSplitBox:
        out << "SplitBox(" << P(s.min) << ", " << P(s.max) << ", " << s.axis << "),";
        break;
      case SolidSpec::Shape::kSplitCylinder:
        out << "SplitCylinder(" << P(s.base) << ", " << s.axis << ", " << s.radius << ", " << s.length << "),";
        break;
      case SolidSpec::Shape::kDrilledBox:
        out << "Drilled(" << P(s.min) << ", " << P(s.max) << ", " << P(s.base) << ", " << s.axis << ", " << s.radius
            << ", " << s.length << "),";
        break;
    }
  }
  out << "\n}\ngroups:";
  for (const GroupSpec& g : a.groups) {
    out << " {" << g.kind << ", {";
    for (std::size_t i = 0; i < g.bodies.size(); ++i) out << (i ? ", " : "") << g.bodies[i];
    out << "}}";
  }
  // An empty domain prints nothing, which keeps it distinct from one that was chosen.
  if (!a.domain.empty()) {
    out << "\ndomain: {";
    for (std::size_t i = 0; i < a.domain.size(); ++i) out << (i ? ", " : "") << a.domain[i];
    out << "}";
  }
  out << "\n";
  return out.str();
}

AssemblySpec Generate(std::uint64_t seed) {
  Random r(seed);
  AssemblySpec a;
  a.seed = seed;
  using Family = std::pair<const char*, std::function<void(Random&, AssemblySpec&)>>;
  // The position in this list decides which seeds use a family, so inserting or reordering entries
  // changes the assembly behind most existing seeds.
  static const std::vector<Family> families = {
      {"flush blocks with bars", FlushBlocksWithBars},
      {"plates and bolts", PlatesAndBolts},
      {"coplanar blocks", CoplanarBlocks},
      {"overlapping", Overlapping},
      {"nearly touching", NearlyTouching},
      {"split faces", SplitFaces},
      {"rows apart", RowsApart},
  };
  // Consecutive seeds go through the families in turn: with seven of them, seed 10 gives index 3,
  // the overlapping solids.
  const Family& family = families[seed % families.size()];
  a.family = family.first;
  family.second(r, a);
  ChooseGroups(r, a);
  ChooseDomain(r, a);
  return a;
}

}  // namespace vek_differential
