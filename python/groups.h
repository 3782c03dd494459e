// The groups of an enumeration given in Python: a list of dicts such as
//   [{"kind": 0, "bodies": [0, "nut"]}, {"kind": 1, "bodies": [2], "flagged": [3], "tertiary": [4]}]
// with indices into the enumeration's bodies or their names, read by the rules of vekgeom's groups files.
#pragma once

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "frontend/groups.h"

namespace vekpy {

// ValueError for groups that break the rules, TypeError for a value that no groups file could
// hold; both name the place, as in "groups[1]['bodies'][0]: ...".
// `bodyNames` holds the name, or an empty one, of each of the enumeration's bodies.
std::vector<vekgeom::GroupSpec> GroupsOf(const pybind11::handle& groups, const std::vector<std::string>& bodyNames);

}  // namespace vekpy
