/*
 * Passes each call on to the parts of a database, which the constructor looks up once. The door
 * keeps a plain pointer to them and owns nothing, so the database has to outlive it. What the door
 * changes, such as the record cursor or the piece caches, changes for the database itself.
 */
#include "database/database_door.h"

#include "database/database_file.h"
#include "database/database_parts.h"

namespace vek {

DatabaseDoor::DatabaseDoor(IVEKGeometryDatabase& database) : parts_(PartsOf(database)) {}

vek_long DatabaseDoor::Enumerate(EnumerationEvents& events, const EnumerationOptions& options) {
  return RunEnumeration(*parts_, events, options);
}

vek_long DatabaseDoor::Save(const std::wstring& path, int& systemError) {
  return SaveDatabaseFile(*parts_, path, systemError);
}

const CBodyList& DatabaseDoor::PrimaryBodies() const { return parts_->model.primaryBodies; }

const Box& DatabaseDoor::Domain() const { return parts_->model.box; }

std::size_t DatabaseDoor::RecordCount() const { return parts_->records.Count(); }

bool DatabaseDoor::IsSuspect(std::size_t index) const {
  return index < parts_->records.Count() && parts_->records.At(index).suspect;
}

void DatabaseDoor::RewindRecords() { parts_->records.Rewind(); }

bool DatabaseDoor::ChangedOnDisk() const {
  const BackingFile& backing = parts_->faces.Backing();
  platform::SharedFile* const file = backing.File();
  return file != nullptr && !backing.IsTemporary() && file->ChangedElsewhere();
}

void DatabaseDoor::ForgetPieces() {
  // Record 0 keeps its collection: the loop below starts at 1, so with 3 records it empties those
  // of 1 and 2.
  parts_->caches.Clear();
  // The collections of the records after record 0 are filled by the piece queries alone.
  for (std::size_t g = 1; g < parts_->records.Count(); ++g)
    static_cast<CBodyList&>(parts_->records.At(g).collection).clear();
}

}  // namespace vek
