// The face table: every resolved face by face number, with its key, its body and the face record
// that holds its triangle block (in the backing file) and its links to other faces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/smart_ptr/owner_less.hpp>

#include "database/backing_file.h"
#include "database/body_registry.h"
#include "object_model/boost_names.h"
#include "vek/body.h"

// Where a face's triangles lie in the backing file, and the faces linked to it.
struct FaceRecord {
  std::int64_t position = 0;   // start of the triangle block
  vek_long triangleCount = 0;  // 0: no block
  std::vector<vek_long> linkedFaceNumbers;
  vek_long attribute = -1;
};

// One resolved face of the face table.
struct FaceEntry {
  shared_ptr<IVEKBody> body;
  shared_ptr<IVEKTopolFace> face;  // empty until resolved
  shared_ptr<FaceRecord> record;
  vek_long faceKey = -1;
  vek_long faceNumber = -1;
  vek_long bodyFaceIndex = -1;  // position of face in its body's face list
};

namespace vek {

class DatabaseArchive;

namespace tags {
struct ByNumber {};
struct ByFace {};
struct ByKey {};
}  // namespace tags

namespace mi = boost::multi_index;

using FaceEntries = mi::multi_index_container<
    FaceEntry,
    mi::indexed_by<mi::ordered_unique<mi::tag<tags::ByNumber>, mi::member<FaceEntry, vek_long, &FaceEntry::faceNumber>>,
                   mi::ordered_non_unique<mi::tag<tags::ByFace>,
                                          mi::member<FaceEntry, shared_ptr<IVEKTopolFace>, &FaceEntry::face>,
                                          boost::owner_less<shared_ptr<IVEKTopolFace>>>,
                   mi::ordered_non_unique<mi::tag<tags::ByKey>, mi::member<FaceEntry, vek_long, &FaceEntry::faceKey>>>>;

class FaceTable {
 public:
  const FaceEntries& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  // The entry of a face number; an empty entry (no record) when there is none.
  const FaceEntry& Find(vek_long faceNumber) const;
  // Enters a face under the next face number, which it returns.
  vek_long Add(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
               const shared_ptr<FaceRecord>& record);
  // Enters a face under a number of the caller's (the converter's); an existing number stays.
  void AddNumbered(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                   vek_long faceNumber, const shared_ptr<FaceRecord>& record);
  // Gives the entry of `faceNumber` its kernel face, resolved from its body.
  void SetFace(vek_long faceNumber, const shared_ptr<IVEKTopolFace>& face);
  // Face numbers of the entries with the key, in number order.
  std::vector<vek_long> NumbersOfKey(vek_long faceKey) const;
  // The key of the first entry of a kernel face; false when no entry has the face.
  bool KeyOfFace(const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) const;
  // Face numbers linked with `faceNumber`, appended to `numbers`; with `skipped`, those whose entry
  // has a face record and a body of one of those GUIDs are left out.
  void CollectLinked(vek_long faceNumber, std::vector<vek_long>& numbers, const set_guid* skipped = nullptr) const;
  // Removes the entries from `faceNumber` on.
  void EraseFrom(vek_long faceNumber);
  void Clear() { entries_.clear(); }

  // Appends a block of positions and normals (9 floats per triangle each) and points the face
  // record at it; false, the face record left without triangles, when the backing file does not
  // take the block whole or was rewritten by another hand.
  bool AppendTriangles(FaceRecord& record, vek_long triangleCount, const float* positions, const float* normals);
  // The same from floats already in the block's order.
  bool AppendBlock(FaceRecord& record, vek_long triangleCount, const float* blockFloats);
  // Points `record` at the triangle block of `source`: blocks are only ever appended, never
  // rewritten, so two records may share one; a database file holds a copy for each.
  void ShareTriangles(FaceRecord& record, const FaceRecord& source) const;
  // Reads a face record's block into 9, 9, 3 and 3 floats per triangle: 0; 3 for a block the file
  // does not hold whole and 11 for a file rewritten in place, the outputs untouched; 11 for
  // coordinates that are no numbers, the outputs emptied.
  vek_long ReadTriangles(const FaceRecord& record, vek_shared_array<float>& positions, vek_shared_array<float>& normals,
                         vek_shared_array<float>& firstAxes, vek_shared_array<float>& secondAxes);

  BackingFile& Backing() { return backing_; }
  const BackingFile& Backing() const { return backing_; }

  // The face table section: the entries with their face records and triangle blocks (copied from
  // the backing file when writing; noted where they lie in the file when reading).
  void Serialize(DatabaseArchive& archive, const BodyMap& bodies);

 private:
  bool Append(FaceRecord& record, vek_long triangleCount, const std::vector<char>& block);

  FaceEntries entries_;
  BackingFile backing_;
};

}  // namespace vek
