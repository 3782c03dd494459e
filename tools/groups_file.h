// The groups of an enumeration, read from a JSON file that names bodies by their model index or name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/groups.h"

namespace vekgeom {

enum class GroupsFileStatus { kRead, kCannotRead, kInvalid };

// Reads a list of groups by the rules of ReadGroups, with body indices below `bodyCount`, nested no
// more than 64 levels deep. Otherwise `error` gets one line "FILE:LINE: what is wrong" (kInvalid), or says why the file
// cannot be read (kCannotRead: missing, a folder, a pipe or a device, which is never waited on).
GroupsFileStatus ReadGroupsFile(const std::string& path, std::size_t bodyCount, std::vector<GroupSpec>& groups,
                                std::string& error);
// The same, where a body may also be given by its name, which stands for every body of that name
// ("bodies": ["plate", "nut", 3]); `bodyNames` holds a name, or an empty one, for each body.
GroupsFileStatus ReadGroupsFile(const std::string& path, const std::vector<std::string>& bodyNames,
                                std::vector<GroupSpec>& groups, std::string& error);

}  // namespace vekgeom
