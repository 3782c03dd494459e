// The database file: a header and fifteen sections, each written and read by the part that owns
// it, in this file's order. Saving writes a new file that takes the target's place when complete;
// opening reads the file whole and keeps it open as the backing file, its bodies deferred.
#pragma once

#include <string>
#include <vector>

#include "database/database_parts.h"

namespace vek {

class DatabaseArchive;

// Reads or writes the whole database in the file's section order; throws eVEKErrorCode.
void SerializeDatabase(DatabaseArchive& archive, DatabaseParts& parts);

// Writes the database to `path`: 0, or the code of the failure, the previous file left whole.
vek_long SaveDatabaseFile(DatabaseParts& parts, const std::wstring& path);
// The same, with the system's error (errno) of a failure to write, or 0 when the failure was none.
vek_long SaveDatabaseFile(DatabaseParts& parts, const std::wstring& path, int& systemError);
// Reads the database file at `path` into `parts`, which must be empty; the file stays open as the
// backing file. 0, 3 for a file that cannot be opened, 11 for one that is no regular file or is
// malformed, 19 for a newer version.
vek_long OpenDatabaseFile(DatabaseParts& parts, const std::wstring& path);
// Reads only the header and the body groups of a database file.
vek_long ReadBodyGroupsFile(const std::wstring& path, std::vector<set_guid>& groups);

}  // namespace vek
