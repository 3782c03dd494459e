// Assemblies made in code for the differential runs of the enumeration: solids described by a few
// numbers, so that a case can be made again from its seed, made smaller solid by solid, and printed
// as the code of a fixture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace vek_differential {

using Point3 = std::array<double, 3>;

// One solid: a box, a cylinder, a box with a hole through it, a sphere, or a box or cylinder whose
// faces come split in two across the middle of `axis` (as an unsimplified union of two halves
// leaves them).
struct SolidSpec {
  enum class Shape { kBox, kCylinder, kDrilledBox, kSphere, kSplitBox, kSplitCylinder };
  Shape shape = Shape::kBox;
  Point3 min{}, max{};  // box, drilled box
  Point3 base{};        // cylinder: base centre; drilled box: a point on the hole's axis; sphere: centre
  int axis = 2;         // cylinder, hole: along x, y or z
  double radius = 0.0;  // cylinder, hole, sphere
  double length = 0.0;  // cylinder: height from the base along +axis; hole: from its point on
};

struct GroupSpec {
  vek_long kind = 0;
  std::vector<int> bodies;  // indices into the solids
};

// A model: its solids (the primary bodies), its groups, and a domain box (empty: the model's box
// enlarged by a tenth of its diagonal on every side, as vekgeom chooses it).
struct AssemblySpec {
  std::uint64_t seed = 0;
  std::string family;
  std::vector<SolidSpec> solids;
  std::vector<GroupSpec> groups;
  std::vector<double> domain;  // min x, y, z, max x, y, z, or empty
  // No two solids share volume: every face of a record of all of them lies on exactly one input face.
  bool touchingOnly = false;
};

// The kernel body of a solid; null when the kernel cannot make it.
shared_ptr<IVEKTopolBody> MakeSolid(const SolidSpec& solid);

// The assembly without solid `s`: groups lose it, emptied groups go.
AssemblySpec Without(const AssemblySpec& assembly, std::size_t s);

// The assembly as C++ of a fixture.
std::string ToCode(const AssemblySpec& assembly);

// An assembly of one of the families of places where fast paths and the described search may part,
// chosen and laid out by the seed.
AssemblySpec Generate(std::uint64_t seed);

}  // namespace vek_differential
