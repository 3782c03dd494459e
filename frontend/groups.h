// The groups of an enumeration and the one set of rules they obey, whoever gives them: vekgeom's
// groups files and the Python module's lists both become a JSON value that ReadGroups checks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vek/platform.h"

namespace vekgeom {

struct GroupSpec {
  vek_long kind = 0;
  std::vector<std::size_t> bodies;
  std::vector<std::size_t> flagged;   // bodies taking part in face building only where a group names them
  std::vector<std::size_t> tertiary;  // bodies added to every record of a non-zero kind
};

// Where a value of the groups is, for messages: from its JSON pointer ("" for the whole list, "/1/kind").
using GroupPlace = std::function<std::string(const std::string& pointer)>;
// Reads a list of groups such as
//   [ {"kind": 0, "bodies": [0, 1, 2]}, {"kind": 1, "bodies": [3], "flagged": [4], "tertiary": [5]} ]
// whose bodies are indices into `bodyNames` or names, a name standing for every body of that name
// (`bodyNames` holds a name, or an empty one, for each body): at least one group; each of kind 0 (a
// record that is the union of its bodies) or 1 (the model without its bodies), with at least one
// body, no body twice in one of its lists, and no body in two groups of one kind. False with an
// error that reads "PLACE: what is wrong".
bool ReadGroups(const nlohmann::json& document, const std::vector<std::string>& bodyNames, const GroupPlace& place,
                std::vector<GroupSpec>& groups, std::string& error);

}  // namespace vekgeom
