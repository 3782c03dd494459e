// The groups of an enumeration, read from a JSON file that names bodies by their model index or name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vek/platform.h"

namespace vekgeom {

struct GroupSpec {
  vek_long kind = 0;
  std::vector<std::size_t> bodies;
  std::vector<std::size_t> flagged;   // bodies taking part in face building only where a group names them
  std::vector<std::size_t> tertiary;  // bodies added to every record of a non-zero kind
};

enum class GroupsFileStatus { kRead, kCannotRead, kInvalid };

// Reads a list of groups such as
//   [ {"kind": 0, "bodies": [0, 1, 2]}, {"kind": 1, "bodies": [3], "flagged": [4], "tertiary": [5]} ]
// with body indices below `bodyCount`: at least one group; each of kind 0 (a record that is the
// union of its bodies) or 1 (the model without its bodies), with at least one body, and no body in
// two groups of one kind. Otherwise `error` gets one line "FILE:LINE: what is wrong".
GroupsFileStatus ReadGroupsFile(const std::string& path, std::size_t bodyCount, std::vector<GroupSpec>& groups,
                                std::string& error);
// The same, where a body may also be given by its name, which stands for every body of that name
// ("bodies": ["plate", "nut", 3]); `bodyNames` holds a name, or an empty one, for each body.
GroupsFileStatus ReadGroupsFile(const std::string& path, const std::vector<std::string>& bodyNames,
                                std::vector<GroupSpec>& groups, std::string& error);

}  // namespace vekgeom
