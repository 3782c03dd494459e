/*
 * Keeps the steps of a model as an ordered list of shared records, finds records in it by linear
 * scan, and stores or loads the list through an archive. One code path serves both directions: the
 * archive either writes the fields or overwrites them, so the order of the calls is the file
 * format. Face ranges are not stored as pairs; each follows from the first numbers of neighbouring
 * records, which makes the record order significant.
 */
#include "database/geometry_records.h"

#include "database/database_archive.h"
#include "database/shared_sections.h"
#include "object_model/boost_names.h"

namespace vek {

namespace {

// The smallest geometry record a file can hold, to reject counts it cannot.
const std::int64_t kMinGeometryRecord = 64;
// The flags of a geometry record of version 2.
constexpr vek_long kSuspectFlag = 1;
// A separate bit from kSuspectFlag, so a record with both properties stores 1 | 2 = 3.
constexpr vek_long kRemainderFlag = 2;

void SerializeRecord(DatabaseArchive& archive, CGeometryData& record, const BodyMap& bodies) {
  // Version 2 adds flags; a record without any is written as version 1, which every reader reads.
  const vek_long version = archive.Version(record.suspect || record.collectionIsRemainder ? 2 : 1, 2);
  SerializeBodiesCollection(archive, record.collection, bodies);
  SerializeBodyList(archive, record.bodies, bodies);
  archive.Int32(record.kind);
  archive.Guid(record.id);
  archive.Double(record.maxDeviation);
  archive.Int32(record.firstFaceNumber);
  vek_long count = static_cast<vek_long>(record.faceNumbers.size());
  archive.Count(count, 4);
  if (archive.Reading()) record.faceNumbers.resize(static_cast<std::size_t>(count));
  for (vek_long& number : record.faceNumbers) archive.Int32(number);
  // A version 1 record ends here. When reading, both flags then keep their default of false, since
  // Serialize fills newly made records.
  if (version < 2) return;
  vek_long flags = (record.suspect ? kSuspectFlag : 0) | (record.collectionIsRemainder ? kRemainderFlag : 0);
  archive.Int32(flags);
  record.suspect = (flags & kSuspectFlag) != 0;
  record.collectionIsRemainder = (flags & kRemainderFlag) != 0;
}

}  // namespace

vek_long GeometryRecords::TruncateFrom(std::size_t index) {
  if (index >= records_.size()) return -1;
  // Read before the erase, which may destroy the record.
  const vek_long first = records_[index]->firstFaceNumber;
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index), records_.end());
  return first;
}

vek_long GeometryRecords::IndexOfBody(const GUID& id) const {
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i]->collection.ContainsBody(id)) return static_cast<vek_long>(i);
  return -1;
}

vek_long GeometryRecords::BaseIndex() const {
  // Written as j + 1 < size because size() - 1 would wrap around on an empty list. Record 0's own
  // kind is never tested.
  for (std::size_t j = 0; j + 1 < records_.size(); ++j) {
    const vek_long nextKind = records_[j + 1]->kind;
    if (nextKind == 1 || nextKind == 3) return static_cast<vek_long>(j);
  }
  // An empty list gives -1.
  return static_cast<vek_long>(records_.size()) - 1;
}

vek_long GeometryRecords::CountOfKind(vek_long kind) const {
  vek_long count = 0;
  for (const auto& record : records_)
    if (record->kind == kind) ++count;
  return count;
}

bool GeometryRecords::HoldsFaceNumber(std::size_t index, vek_long faceNumber) const {
  if (faceNumber < records_[index]->firstFaceNumber) return false;
  // The last record's range has no upper end. A record with the same first number as its successor
  // holds nothing.
  return index + 1 >= records_.size() || faceNumber < records_[index + 1]->firstFaceNumber;
}

shared_ptr<CGeometryData> GeometryRecords::Next() {
  // Tested with >= because TruncateFrom can leave the cursor beyond the end.
  if (cursor_ >= records_.size()) return shared_ptr<CGeometryData>();
  return records_[cursor_++];
}

void GeometryRecords::Serialize(DatabaseArchive& archive, const BodyMap& bodies) {
  if (archive.Reading()) records_.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(records_.size());
  archive.Count(count, kMinGeometryRecord);
  if (archive.Reading()) {
    records_.resize(static_cast<std::size_t>(count));
    // SerializeRecord takes a reference, so every slot needs an object before the loop below.
    for (auto& record : records_) record.reset(new CGeometryData);
  }
  for (auto& record : records_) SerializeRecord(archive, *record, bodies);
}

}  // namespace vek
