// The one door through which the front ends (vekgeom, the Python module, the benchmarks) reach what
// a database of this module knows beyond its interfaces: an enumeration with typed events and
// options, the enumerated model, each record's doubts, and a save that tells the system's reason.
// Nothing outside the module's own folders touches the database's parts.
#pragma once

#include <cstddef>
#include <string>

#include "bodies/body_list.h"
#include "enumeration/enumeration.h"
#include "utils/box.h"
#include "vek/geometry_database.h"

namespace vek {

struct DatabaseParts;

class DatabaseDoor {
 public:
  // The door of `database`; IsOpen() is false for a database that this module did not make.
  explicit DatabaseDoor(IVEKGeometryDatabase& database);

  bool IsOpen() const { return parts_ != nullptr; }

  // Every call below needs an open door.

  // Runs an enumeration of the input last set with SetEnumerationInput (see RunEnumeration).
  vek_long Enumerate(EnumerationEvents& events, const EnumerationOptions& options = EnumerationOptions());
  // Writes the database to `path` (see SaveDatabaseFile): 0 or the failure's code, with the
  // system's error of a failure to write in `systemError` (0 when there was none).
  vek_long Save(const std::wstring& path, int& systemError);

  // The primary bodies of the last enumeration or the opened file, in face-key order.
  const CBodyList& PrimaryBodies() const;
  // The domain box of the last enumeration or the opened file.
  const Box& Domain() const;

  std::size_t RecordCount() const;
  // Whether the kernel doubted a Boolean that made record `index`'s bodies: they may be wrong. False
  // for an index past the last record.
  bool IsSuspect(std::size_t index) const;
  // Puts GetNextGeometry's cursor back on the first record.
  void RewindRecords();

  // Whether the opened database file was changed on disk since it was opened: its face data can no
  // longer be trusted. False for a database whose face data lies in a temporary file.
  bool ChangedOnDisk() const;
  // Forgets what the piece queries found and kept, as the database stands after an enumeration.
  void ForgetPieces();

 private:
  DatabaseParts* parts_;
};

}  // namespace vek
