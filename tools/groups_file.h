// The groups of an enumeration, read from a JSON file that names bodies by their model index.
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

// Reads a list of groups such as
//   [ {"kind": 0, "bodies": [0, 1, 2]}, {"kind": 1, "bodies": [3], "flagged": [4], "tertiary": [5]} ]
// with body indices below `bodyCount`. False with one line "FILE:LINE: what is wrong" otherwise.
bool ReadGroupsFile(const std::string& path, std::size_t bodyCount, std::vector<GroupSpec>& groups, std::string& error);

// Where a value of the groups is, for messages: from its JSON pointer ("" for the whole list, "/1/kind").
using GroupPlace = std::function<std::string(const std::string& pointer)>;
// The same for groups that are already a JSON value (a host's own list); an error reads
// "PLACE: what is wrong".
bool ReadGroups(const nlohmann::json& document, std::size_t bodyCount, const GroupPlace& place,
                std::vector<GroupSpec>& groups, std::string& error);

}  // namespace vekgeom
