/*
 * Turns a model's bodies and its groups of body indices into the arrays of an EnumerationInput,
 * and supplies the default groups, the default domain and the check of a given one. The tertiary
 * and flagged indices of all groups are merged first, so a body that is tertiary in one group
 * leaves the primary list for the whole input. Indices are used as they come: the caller must have
 * checked them against `bodies`.
 */
#include "frontend/enumeration_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>

#include "bodies/body_geometry.h"
#include "bodies/body_list.h"
#include "vek/exports.h"

namespace vekgeom {

namespace {

// A stable GUID for group `index`, so that a record keeps its GUID from run to run.
GUID GroupGuid(std::size_t index, vek_long kind) {
  static const boost::uuids::uuid space = boost::uuids::string_generator()("1b9a0e7c-54f2-4d3b-9c61-8e0f2a7d4b35");
  // The name holds only position and kind, so group 0 of kind 1 keeps its GUID when its bodies
  // change, and gets another when it moves in the list.
  const std::string name = "group " + std::to_string(index) + " kind " + std::to_string(kind);
  const boost::uuids::uuid uuid = boost::uuids::name_generator_sha1(space)(name.data(), name.size());
  GUID id;
  std::copy(uuid.data, uuid.data + 16, reinterpret_cast<std::uint8_t*>(&id));
  return id;
}

template <class T>
vek_shared_array<T> ToArray(const std::vector<T>& values) {
  vek_shared_array<T> out;
  out.assign(values.begin(), values.end());
  return out;
}

}  // namespace

EnumerationInput MakeEnumerationInput(const std::vector<shared_ptr<IVEKBody>>& bodies,
                                      const std::vector<GroupSpec>& groups) {
  // Sets, so a body flagged by several groups is listed once, in index order.
  std::set<std::size_t> tertiary, flagged;
  for (const GroupSpec& group : groups) {
    tertiary.insert(group.tertiary.begin(), group.tertiary.end());
    flagged.insert(group.flagged.begin(), group.flagged.end());
  }
  // Both lists keep the model's order: of bodies 0 to 3 with 2 tertiary, the primary list holds 0,
  // 1, 3.
  std::vector<shared_ptr<IVEKBody>> primaryBodies, tertiaryBodies;
  for (std::size_t i = 0; i < bodies.size(); ++i)
    (tertiary.count(i) ? tertiaryBodies : primaryBodies).push_back(bodies[i]);
  std::vector<GUID> flaggedIds;
  for (std::size_t i : flagged) flaggedIds.push_back(vek::GuidOf(bodies[i]));
  std::vector<GroupInput> groupInputs;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    GroupInput input;
    std::vector<GUID> ids;
    for (std::size_t i : groups[g].bodies) ids.push_back(vek::GuidOf(bodies[i]));
    input.bodyIds = ToArray(ids);
    input.kind = groups[g].kind;
    input.id = GroupGuid(g, groups[g].kind);
    groupInputs.push_back(input);
  }
  EnumerationInput input;
  input.primaryBodies = ToArray(primaryBodies);
  input.tertiaryBodies = ToArray(tertiaryBodies);
  input.groups = ToArray(groupInputs);
  input.flaggedBodyIds = ToArray(flaggedIds);
  return input;
}

std::vector<GroupSpec> DefaultGroups(const ModelBodies& model) {
  GroupSpec all;
  for (std::size_t i = 0; i < model.kernel.size(); ++i) {
    // Preset, so that a call which leaves `kind` untouched does not add the body as a solid.
    int kind = eVEKBodyOther;
    model.kernel[i]->GetBodyKind(kind);
    if (kind == eVEKBodySolid) all.bodies.push_back(i);
  }
  // One group even without solids; its body list is then empty.
  return {all};
}

vek::Box DefaultDomain(const ModelBodies& model) {
  const vek::Box box = vek::UnionBox(model.kernel);
  // A box of 3 by 4 by 12 has the diagonal 13 and grows by 1.3 on each side.
  return box.Enlarged(0.1 * box.Diagonal());
}

DomainFault DomainFaultOf(const std::array<double, 6>& values, int& flatAxis) {
  const vek::Box box = vek::Box::FromMinMax(values.data());
  // Tested first because comparisons with NaN are false and would let it through below.
  if (!box.IsFinite()) return DomainFault::kNotFiniteOrInverted;
  for (int k = 0; k < 3; ++k)
    if (box.min[k] > box.max[k]) return DomainFault::kNotFiniteOrInverted;
  // A separate loop, so an inverted axis outranks a flat one: with y flat and z inverted the box
  // is reported as inverted. `flatAxis` is written only here.
  for (int k = 0; k < 3; ++k)
    if (box.min[k] == box.max[k]) {
      flatAxis = k;
      return DomainFault::kFlat;
    }
  return DomainFault::kNone;
}

}  // namespace vekgeom
