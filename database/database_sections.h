// The sizes of a database's sections, for tools that describe a database file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "vek/geometry_database.h"

namespace vek {

struct DatabaseSections {
  vek_long fileVersion = 0;  // of the file the database was read from; 0 when none
  // Each section's name and number of elements, in the file's order.
  std::vector<std::pair<std::string, std::size_t>> sizes;
};

// False when the database is not one that this module made.
bool GetDatabaseSections(IVEKGeometryDatabase& database, DatabaseSections& sections);

}  // namespace vek
