// What both front ends hand to SetEnumerationInput: the model's bodies and groups as the
// enumeration's input, the groups and domain taken when none are given, and the check of a domain.
#pragma once

#include <array>
#include <vector>

#include "frontend/groups.h"
#include "frontend/model_bodies.h"
#include "object_model/boost_names.h"
#include "utils/box.h"
#include "vek/geometry_database.h"

namespace vekgeom {

// The enumeration input of a model's bodies and its groups, whose body indices name `bodies`:
// tertiary bodies leave the primary list, and every group gets a GUID that stays from run to run.
EnumerationInput MakeEnumerationInput(const std::vector<shared_ptr<IVEKBody>>& bodies,
                                      const std::vector<GroupSpec>& groups);
// One kind-0 group of every solid.
std::vector<GroupSpec> DefaultGroups(const ModelBodies& model);
// The model's box enlarged by a tenth of its diagonal on every side.
vek::Box DefaultDomain(const ModelBodies& model);

// What keeps six numbers x0, y0, z0, x1, y1, z1 from being a domain: a box that is not finite or
// has a minimum above its maximum, or a flat box, which holds no piece of any body.
enum class DomainFault { kNone, kNotFiniteOrInverted, kFlat };
// The fault of `values`; for kFlat, `flatAxis` gets the first axis (0 for x) without width.
DomainFault DomainFaultOf(const std::array<double, 6>& values, int& flatAxis);

}  // namespace vekgeom
