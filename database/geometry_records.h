// The geometry records of a database: one per step of the model, in model order, with the cursor
// that GetNextGeometry walks.
#pragma once

#include <vector>

#include "bodies/body_list.h"
#include "database/body_registry.h"
#include "object_model/boost_names.h"
#include "vek/utils.h"

// One geometry record: one step of the model.
class CGeometryData {
 public:
  CGeometryData() = default;
  CGeometryData(vek_long kind, const GUID& id) : kind(kind), id(id) {}
  virtual ~CGeometryData() = default;

  CBodiesCollection collection;  // the group's body GUIDs; its bodies are the region the piece queries use
  CBodyList bodies;              // the record's result bodies
  vek_long kind = 6;
  GUID id = guid_utils::null_guid();
  double maxDeviation = 0.0;
  vek_long firstFaceNumber = 0;
  CVEKString messageText;
  std::vector<vek_long> faceNumbers;
  // False from the moment an enumeration creates the record until its face data is complete: a
  // record left without it by a failed enumeration is discarded, never reused.
  bool hasFaceData = true;
  // The kernel found a Boolean that made its bodies (or record 0's domain remainder) to give
  // volumes that cannot be right: they may be wrong.
  bool suspect = false;
  // Record 0 only: its collection is the domain box less its bodies, which are the union of every
  // body its GUIDs name. Such a body lies in none of the collection, and the collection in the box:
  // the piece queries know those common parts without a Boolean.
  bool collectionIsRemainder = false;
};

namespace vek {

class DatabaseArchive;

class GeometryRecords {
 public:
  std::size_t Count() const { return records_.size(); }
  bool Empty() const { return records_.empty(); }
  // Record `index`, which must exist.
  CGeometryData& At(std::size_t index) const { return *records_[index]; }
  const std::vector<shared_ptr<CGeometryData>>& All() const { return records_; }
  void Append(const shared_ptr<CGeometryData>& record) { records_.push_back(record); }
  // Removes the records from `index` on; returns the first face number of the first one removed,
  // or -1 when none was.
  vek_long TruncateFrom(std::size_t index);

  // The first record whose collection holds the body; -1 when none does.
  vek_long IndexOfBody(const GUID& id) const;
  // The record whose faces the base-geometry queries link: the one before the first record of
  // kind 1 or 3 after record 0, else the last.
  vek_long BaseIndex() const;
  vek_long CountOfKind(vek_long kind) const;
  // Whether `faceNumber` lies in record `index`'s range: from its first face number up to the next
  // record's first.
  bool HoldsFaceNumber(std::size_t index, vek_long faceNumber) const;

  // GetNextGeometry's cursor: the next record, or null after the last.
  shared_ptr<CGeometryData> Next();
  void Rewind() { cursor_ = 0; }

  // The records section.
  void Serialize(DatabaseArchive& archive, const BodyMap& bodies);

 private:
  std::vector<shared_ptr<CGeometryData>> records_;
  std::size_t cursor_ = 0;
};

}  // namespace vek
