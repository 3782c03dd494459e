// The groups of an enumeration, read from a JSON file that names bodies by their model index or name.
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

enum class GroupsFileStatus { kRead, kCannotRead, kInvalid };

// Reads a list of groups such as
//   [ {"kind": 0, "bodies": [0, 1, 2]}, {"kind": 1, "bodies": [3], "flagged": [4], "tertiary": [5]} ]
// with body indices below `bodyCount`: at least one group; each of kind 0 (a record that is the
// union of its bodies) or 1 (the model without its bodies), with at least one body, no body twice in
// one of its lists, and no body in two groups of one kind; nested no more than 64 levels deep.
// Otherwise `error` gets one line "FILE:LINE: what is wrong" (kInvalid), or says why the file cannot
// be read (kCannotRead: missing, a folder, a pipe or a device, which is never waited on).
GroupsFileStatus ReadGroupsFile(const std::string& path, std::size_t bodyCount, std::vector<GroupSpec>& groups,
                                std::string& error);
// The same, where a body may also be given by its name, which stands for every body of that name
// ("bodies": ["plate", "nut", 3]); `bodyNames` holds a name, or an empty one, for each body.
GroupsFileStatus ReadGroupsFile(const std::string& path, const std::vector<std::string>& bodyNames,
                                std::vector<GroupSpec>& groups, std::string& error);

// Where a value of the groups is, for messages: from its JSON pointer ("" for the whole list, "/1/kind").
using GroupPlace = std::function<std::string(const std::string& pointer)>;
// The same rules, bodies named by index or name, for groups that are already a JSON value (a
// host's own list); false with an error that reads "PLACE: what is wrong".
bool ReadGroups(const nlohmann::json& document, const std::vector<std::string>& bodyNames, const GroupPlace& place,
                std::vector<GroupSpec>& groups, std::string& error);

}  // namespace vekgeom
