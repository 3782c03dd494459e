// CGeometryDB: each interface operation handed to the parts that do the work.
#include "database/geometry_db.h"

#include "database/body_pieces.h"
#include "database/database_file.h"
#include "database/face_pieces.h"
#include "database/triangle_block.h"
#include "enumeration/enumeration.h"
#include "object_model/boost_names.h"
#include "object_model/interface_query.h"

namespace {

// Elements go to the end and what the list holds stays, so a caller that wants to replace the
// contents clears the list first, as SetPrimaryBodies does.
template <class T>
void Append(const vek_shared_array<T>& from, std::list<T>& to) {
  for (std::size_t i = 0; i < from.size(); ++i) to.push_back(from[i]);
}

// Hands an enumeration's events to the host's two callbacks.
class CallbackEvents final : public vek::EnumerationEvents {
 public:
  CallbackEvents(const VEKProgressCallback& progress, const VEKMessageCallback& message)
      : progress_(progress), message_(message) {}
  void Progress(vek_long percent) override {
    // The host may leave a callback empty; the test keeps an empty one from being called.
    if (progress_) progress_(percent);
  }
  void Message(const wchar_t* text) override {
    if (message_) message_(text);
  }

 private:
  // Copies: the host's callbacks exist only during the enumeration.
  VEKProgressCallback progress_;
  VEKMessageCallback message_;
};

}  // namespace

// Inside a destructor the call reaches this class's own Reset, so the backing file is closed here
// and not left to the order in which members are destroyed.
CGeometryDB::~CGeometryDB() { Reset(); }

vek_long CGeometryDB::GetInterface(boost::any& target) {
  return vek::QueryInterface<IVEKGeometryDatabase, IVEKFacesKeyGenerator, IVEKGeometryDatabaseConverter>(this, target);
}

// Geometry records.

vek_long CGeometryDB::GetGeometryCount(vek_long& count) {
  count = static_cast<vek_long>(parts_.records.Count());
  return VEK_OK;
}

vek_long CGeometryDB::GetGeometryKind(const vek_long& index, vek_long& kind) {
  // The negative test comes before the cast to size_t, which would turn -1 into a huge index. A
  // refused index leaves the kind as the caller passed it.
  if (index < 0 || index >= static_cast<vek_long>(parts_.records.Count())) return VEK_INVALID_ARGUMENT;
  kind = parts_.records.At(static_cast<std::size_t>(index)).kind;
  return VEK_OK;
}

vek_long CGeometryDB::CountGeometriesOfKind(vek_long kind, vek_long& count) {
  count = parts_.records.CountOfKind(kind);
  return VEK_OK;
}

vek_long CGeometryDB::GetNextGeometry(vek_shared_array<shared_ptr<IVEKBody>>& bodies,
                                      vek_shared_array<vek_long>& faceNumbers,
                                      vek_shared_array<vek_long>& linkedFaceNumbers, vek_long& triangleCount,
                                      vek_long& linkedTriangleCount, vek_long& kind, GUID& id, double& maxDeviation) {
  const shared_ptr<CGeometryData> record = parts_.records.Next();
  // The end of the records is not an error: the code is VEK_OK and the three arrays come back
  // empty, while the counts, kind, id and deviation keep the caller's values.
  if (!record) {
    bodies.resize(0);
    faceNumbers.resize(0);
    linkedFaceNumbers.resize(0);
    return VEK_OK;
  }
  triangleCount = 0;
  linkedTriangleCount = 0;
  kind = record->kind;
  id = record->id;
  maxDeviation = record->maxDeviation;
  bodies.assign(record->bodies.begin(), record->bodies.end());
  faceNumbers.assign(record->faceNumbers.begin(), record->faceNumbers.end());

  std::vector<vek_long> linked;
  // Sums the triangles of the record's own faces and, separately, of the faces linked to them. A
  // face of 12 triangles linked to faces 7 and 8 with 4 and 6 triangles gives 12 and 10. A number
  // that two faces link to is listed twice and its triangles are counted twice.
  for (vek_long number : record->faceNumbers) {
    const FaceEntry& entry = parts_.faces.Find(number);
    // Find answers an unknown number with a shared empty entry, whose record is null, so the
    // reference is valid and the record is what must be tested.
    if (!entry.record) continue;
    triangleCount += entry.record->triangleCount;
    for (vek_long other : entry.record->linkedFaceNumbers) {
      linked.push_back(other);
      // A linked number without an entry is still listed, but adds nothing to the triangle count.
      const FaceEntry& linkedEntry = parts_.faces.Find(other);
      if (linkedEntry.record) linkedTriangleCount += linkedEntry.record->triangleCount;
    }
  }
  linkedFaceNumbers.assign(linked.begin(), linked.end());
  return VEK_OK;
}

// Faces.

vek_long CGeometryDB::GetFaceNumbers(const vek_long& faceKey, vek_shared_array<vek_long>& faceNumbers) {
  const std::vector<vek_long> numbers = parts_.faces.NumbersOfKey(faceKey);
  faceNumbers.assign(numbers.begin(), numbers.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceNumbersInGeometry(const vek_long& faceKey, const vek_long& geometryIndex,
                                               vek_shared_array<vek_long>& faceNumbers) {
  // A negative index asks for the face numbers of the key in the whole table, without regard to
  // records.
  if (geometryIndex < 0) return GetFaceNumbers(faceKey, faceNumbers);
  const std::size_t index = static_cast<std::size_t>(geometryIndex);
  if (index >= parts_.records.Count()) {
    faceNumbers.resize(0);
    return VEK_INVALID_ARGUMENT;
  }
  std::vector<vek_long> kept;
  for (vek_long number : parts_.faces.NumbersOfKey(faceKey))
    if (parts_.records.HoldsFaceNumber(index, number)) kept.push_back(number);
  faceNumbers.assign(kept.begin(), kept.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceAttribute(const vek_long& faceNumber, vek_long& attribute) {
  // Set before the lookup, so an unknown face number gives -1 together with VEK_NOT_AVAILABLE.
  attribute = -1;
  const FaceEntry& entry = parts_.faces.Find(faceNumber);
  if (!entry.record) return VEK_NOT_AVAILABLE;
  attribute = entry.record->attribute;
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceAttributes(const vek_shared_array<vek_long>& faceNumbers,
                                        vek_shared_array<vek_long>& attributes) {
  if (faceNumbers.size() == 0) return VEK_INVALID_ARGUMENT;
  std::vector<vek_long> values(faceNumbers.size(), -1);
  // The single results are dropped on purpose: an unknown number keeps -1 at its own position, so
  // the output lines up with the input. Numbers 4 and 99, with 99 unknown, give the attribute of 4
  // and then -1.
  for (std::size_t i = 0; i < faceNumbers.size(); ++i) GetFaceAttribute(faceNumbers[i], values[i]);
  attributes.assign(values.begin(), values.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceKeyAttribute(const vek_long& faceKey, vek_long& attribute) {
  attribute = -1;
  const std::vector<vek_long> numbers = parts_.faces.NumbersOfKey(faceKey);
  // A key without entries is answered with -1 and VEK_OK, unlike an unknown face number in
  // GetFaceAttribute. Otherwise the first entry speaks for the key.
  if (numbers.empty()) return VEK_OK;
  return GetFaceAttribute(numbers.front(), attribute);
}

vek_long CGeometryDB::AreFacesOnSameBody(const vek_long& faceNumber1, const vek_long& faceNumber2, bool& sameBody) {
  sameBody = false;
  const FaceEntry& first = parts_.faces.Find(faceNumber1);
  const FaceEntry& second = parts_.faces.Find(faceNumber2);
  // The null test matters: two entries without a body would otherwise compare equal and pass for
  // faces of one body.
  if (first.body && first.body == second.body) {
    sameBody = true;
    return VEK_OK;
  }
  shared_ptr<IVEKBody> body1;
  shared_ptr<IVEKBody> body2;
  vek_long firstKey = 0;
  // Entries may hold different body objects, so the bodies that own the two face keys are compared
  // next. A key whose body is not found leaves the answer false, still with VEK_OK. The first key
  // is required by the call but not used here.
  if (vek::FindBodyOfFaceKey(parts_, first.faceKey, body1, firstKey) == VEK_OK &&
      vek::FindBodyOfFaceKey(parts_, second.faceKey, body2, firstKey) == VEK_OK && body1 && body1 == body2)
    sameBody = true;
  return VEK_OK;
}

vek_long CGeometryDB::GetFace(const vek_long& faceNumber, shared_ptr<IVEKTopolFace>& face) {
  // Entries read from a database file carry a body and a position in its face list but no kernel
  // face; the face is resolved on the first request and then kept in the table.
  const FaceEntry& entry = parts_.faces.Find(faceNumber);
  if (entry.face) {
    face = entry.face;
    return VEK_OK;
  }
  // The number comparison recognises the empty entry that Find returns for an unknown number,
  // since its own number is -1; the body test covers a request for -1 itself.
  if (entry.faceNumber != faceNumber || !entry.body) return VEK_NOT_AVAILABLE;
  shared_ptr<IVEKTopolBody> kernelBody;
  const vek_long result = entry.body->GetTopolBody(kernelBody);
  if (result != VEK_OK) return result;
  // VEK_OK without a face is possible here, so callers must test the face as well as the code, as
  // GetBaseGeometryLinkedFaces does.
  if (!kernelBody) return VEK_OK;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  kernelBody->GetFaces(faces);
  // The position is -1 when the face was not found in its body as the entry was built, and a
  // position from a file may lie beyond the faces the body has now.
  if (entry.bodyFaceIndex < 0 || static_cast<std::size_t>(entry.bodyFaceIndex) >= faces.size())
    return VEK_NOT_AVAILABLE;
  face = faces[static_cast<std::size_t>(entry.bodyFaceIndex)];
  // SetFace rebuilds the entry, which also puts it under this face in the by-face index, so that
  // KeyOfFace of the table can find it.
  parts_.faces.SetFace(faceNumber, face);
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceTessellation(vek_long faceNumber, vek_shared_array<float>& positions,
                                          vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                                          vek_shared_array<float>& secondAxes, vek_long& triangleCount) {
  triangleCount = 0;
  const FaceEntry& entry = parts_.faces.Find(faceNumber);
  // An unknown face and one without triangles both give VEK_OK and a count of 0, with the four
  // arrays left alone. The count is the sign that they were filled.
  if (!entry.record || entry.record->triangleCount <= 0) return VEK_OK;
  const vek_long result = parts_.faces.ReadTriangles(*entry.record, positions, normals, firstAxes, secondAxes);
  // Set after a successful read, so a failed one never reports triangles that the arrays do not
  // hold.
  if (result == VEK_OK) triangleCount = entry.record->triangleCount;
  return result;
}

vek_long CGeometryDB::GetLinkedFaceNumbers(vek_long faceNumber, vek_shared_array<vek_long>& linkedFaceNumbers) {
  std::vector<vek_long> numbers;
  parts_.faces.CollectLinked(faceNumber, numbers);
  linkedFaceNumbers.assign(numbers.begin(), numbers.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>& faceNumbers) {
  // BaseIndex is used to index the records, so an empty record list has to be turned away first.
  if (parts_.records.Empty()) {
    faceNumbers.resize(0);
    return VEK_NO_GEOMETRY;
  }
  std::vector<vek_long> numbers;
  for (vek_long number : parts_.records.At(static_cast<std::size_t>(parts_.records.BaseIndex())).faceNumbers)
    parts_.faces.CollectLinked(number, numbers);
  faceNumbers.assign(numbers.begin(), numbers.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetBaseGeometryLinkedFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) {
  std::vector<shared_ptr<IVEKTopolFace>> found;
  // Unlike the call for the numbers, an empty database is answered here with an empty array and
  // VEK_OK.
  if (!parts_.records.Empty()) {
    std::vector<vek_long> numbers;
    for (vek_long number : parts_.records.At(static_cast<std::size_t>(parts_.records.BaseIndex())).faceNumbers)
      parts_.faces.CollectLinked(number, numbers);
    for (vek_long number : numbers) {
      shared_ptr<IVEKTopolFace> face;
      // Faces that cannot be resolved are left out, so positions here need not match those of
      // GetBaseGeometryLinkedFaceNumbers.
      if (GetFace(number, face) == VEK_OK && face) found.push_back(face);
    }
  }
  faces.assign(found.begin(), found.end());
  return VEK_OK;
}

// Face keys.

vek_long CGeometryDB::GetFaceKey(const GUID& bodyId, const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) {
  // Works from the key generator and the primary bodies without the face table, which is why a
  // database made by KeyGenerator needs nothing more than its bodies.
  return parts_.keys.KeyOf(bodyId, face, parts_.model.primaryBodies, faceKey);
}

vek_long CGeometryDB::GetFaceKeyOfNumber(vek_long faceNumber, vek_long& faceKey) {
  const FaceEntry& entry = parts_.faces.Find(faceNumber);
  faceKey = entry.faceNumber == faceNumber ? entry.faceKey : -1;
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceKeyOfFace(const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) {
  return vek::KeyOfFace(parts_, face, faceKey);
}

vek_long CGeometryDB::GetFaceOfKey(vek_long faceKey, shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKBody> body;
  vek_long firstKey = 0;
  const vek_long result = vek::FindBodyOfFaceKey(parts_, faceKey, body, firstKey);
  if (result != VEK_OK) return result;
  shared_ptr<IVEKTopolBody> kernelBody;
  if (body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) return VEK_NOT_AVAILABLE;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  kernelBody->GetFaces(faces);
  // Keys of one body run on from its first key in the order of its face list: with first key 100,
  // key 103 is the face at position 3. The subtraction is done in 64 bits so that it cannot
  // overflow, and the range is checked before the face is taken.
  const std::int64_t position = static_cast<std::int64_t>(faceKey) - firstKey;
  if (position < 0 || position >= static_cast<std::int64_t>(faces.size())) return VEK_NOT_AVAILABLE;
  face = faces[static_cast<std::size_t>(position)];
  return VEK_OK;
}

// Pieces.

vek_long CGeometryDB::GetBodyPieces(const shared_ptr<IVEKBody>& body, const vek_long& geometryIndex,
                                    vek_shared_array<shared_ptr<IVEKBody>>& pieces) {
  return vek::BodyPieceQuery(parts_).Run(body, geometryIndex, pieces);
}

vek_long CGeometryDB::GetFaceBodyPiecesSplit(const shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                             vek_shared_array<shared_ptr<IVEKBody>>& outsidePieces,
                                             vek_shared_array<shared_ptr<IVEKBody>>& insidePieces) {
  // The query object holds just a reference to the parts, so making a new one per call loses no
  // cached pieces.
  return vek::FacePieceQuery(parts_).Split(face, geometryIndex, outsidePieces, insidePieces);
}

vek_long CGeometryDB::GetFaceBodyPieces(const shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                        vek_shared_array<shared_ptr<IVEKBody>>& pieces) {
  return vek::FacePieceQuery(parts_).Whole(face, geometryIndex, pieces);
}

// The enumeration.

vek_long CGeometryDB::SetEnumerationInput(const EnumerationInput& input, const double box[6]) {
  // The input goes to nextInput and not to the model, so setting it does not disturb the bodies,
  // groups and box that the present records were made with.
  StoredEnumerationInput& stored = parts_.nextInput;
  stored.primaryBodies.assign(input.primaryBodies.begin(), input.primaryBodies.end());
  stored.secondaryBodies.assign(input.secondaryBodies.begin(), input.secondaryBodies.end());
  stored.queryBodies.assign(input.queryBodies.begin(), input.queryBodies.end());
  stored.tertiaryBodies.assign(input.tertiaryBodies.begin(), input.tertiaryBodies.end());
  stored.flaggedBodyIds.assign(input.flaggedBodyIds.begin(), input.flaggedBodyIds.end());
  // Without a box the one stored earlier stays, and it is that box which the check at the end then
  // judges.
  if (box != nullptr) stored.box = vek::Box::FromMinMax(box);
  stored.groups.clear();
  stored.groups.reserve(input.groups.size());
  for (const GroupInput& group : input.groups) {
    StoredGroup entry;
    entry.bodyIds.insert(group.bodyIds.begin(), group.bodyIds.end());
    entry.kind = group.kind;
    entry.id = group.id;
    stored.groups.push_back(entry);
  }
  // A domain the enumeration cannot clip to is stored too, so that the enumeration refuses to run
  // instead of running on an earlier input.
  return vek::IsUsableDomainBox(stored.box) ? VEK_OK : VEK_INVALID_ARGUMENT;
}

shared_ptr<CGeometryDB> CGeometryDB::KeyGenerator(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  // The last owner releases the database through DeleteObject instead of a plain delete. The
  // bodies are put in the model without being registered.
  shared_ptr<CGeometryDB> database(new CGeometryDB, &CGeometryDB::DeleteObject);
  database->parts_.model.primaryBodies.assign(bodies.begin(), bodies.end());
  return database;
}

vek_long CGeometryDB::DoEnumGeometries(const void*, const VEKProgressCallback& progress,
                                       const VEKMessageCallback& message, const void*) {
  CallbackEvents events(progress, message);
  return vek::RunEnumeration(parts_, events);
}

// Files.

vek_long CGeometryDB::SaveToFile(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return VEK_INVALID_ARGUMENT;
  return vek::SaveDatabaseFile(parts_, path);
}

vek_long CGeometryDB::OpenDatabaseFile(const wchar_t* path, bool& done) {
  done = false;
  if (path == nullptr) return VEK_INVALID_ARGUMENT;
  // Done after the path test, so a null path leaves the database as it was, while an open that
  // fails later does not bring back the earlier contents.
  Reset();
  const vek_long result = vek::OpenDatabaseFile(parts_, path);
  done = result == VEK_OK;
  return result;
}

vek_long CGeometryDB::ReadBodyGroupsFile(const wchar_t* path, vek_shared_array<vek_shared_array<GUID>>& groups) {
  groups.resize(0);
  if (path == nullptr) return VEK_INVALID_ARGUMENT;
  std::vector<set_guid> sets;
  const vek_long result = vek::ReadBodyGroupsFile(path, sets);
  // A file without groups is a success with an empty array.
  if (result != VEK_OK || sets.empty()) return result;
  groups.resize(sets.size());
  if (groups.data() == nullptr) return VEK_NO_STORAGE;
  // An empty set keeps its place as an empty array, so the position of a group still tells which
  // one it is.
  for (std::size_t i = 0; i < sets.size(); ++i)
    if (!sets[i].empty()) groups[i].assign(sets[i].begin(), sets[i].end());
  return VEK_OK;
}

// IVEKGeometryDatabaseConverter: the tables filled directly.

vek_long CGeometryDB::Reset() {
  // The records go before the file: a face record holds its triangles merely as a position in the
  // backing file, which means nothing once that is closed.
  parts_.DiscardRecordsFrom(0);
  parts_.faces.Backing().Close();
  return VEK_OK;
}

vek_long CGeometryDB::SetPrimaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  // Append adds to the end, so the old bodies must go first; registration follows once the list is
  // complete.
  parts_.model.primaryBodies.clear();
  Append(bodies, parts_.model.primaryBodies);
  parts_.RegisterAll(parts_.model.primaryBodies);
  return VEK_OK;
}

vek_long CGeometryDB::SetSecondaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  parts_.model.secondaryBodies.clear();
  Append(bodies, parts_.model.secondaryBodies);
  parts_.RegisterAll(parts_.model.secondaryBodies);
  return VEK_OK;
}

vek_long CGeometryDB::SetBox(const double box[6]) {
  if (box == nullptr) return VEK_INVALID_ARGUMENT;
  // Goes straight to the model, whose box PrepareGeometryCollection clips to, and not to the
  // stored input of the next enumeration.
  parts_.model.box = vek::Box::FromMinMax(box);
  return VEK_OK;
}

vek_long CGeometryDB::AddGeometry(const vek_shared_array<GUID>& collectionIds,
                                  const vek_shared_array<shared_ptr<IVEKBody>>& collectionBodies,
                                  const vek_shared_array<shared_ptr<IVEKBody>>& bodies, vek_long kind, const GUID& id,
                                  double maxDeviation, vek_long firstFaceNumber,
                                  const vek_shared_array<vek_long>& faceNumbers) {
  const shared_ptr<CGeometryData> record(new CGeometryData(kind, id));
  // The GUIDs are entered apart from the bodies, because Append fills the plain list and leaves
  // the GUID set alone. A collection given GUIDs but no bodies still counts as empty, so
  // PrepareGeometryCollection may fill it later.
  for (std::size_t i = 0; i < collectionIds.size(); ++i) record->collection.AddBodyId(collectionIds[i]);
  Append(collectionBodies, record->collection);
  parts_.RegisterAll(record->collection);
  Append(bodies, record->bodies);
  parts_.RegisterAll(record->bodies);
  record->maxDeviation = maxDeviation;
  record->firstFaceNumber = firstFaceNumber;
  record->faceNumbers.assign(faceNumbers.begin(), faceNumbers.end());
  // The order of calls sets the geometry index, and filling a collection looks at the record just
  // before, so records must be added in their sequence.
  parts_.records.Append(record);
  return VEK_OK;
}

// The block is written before the face is entered, so a failure leaves the face table unchanged.
// Floats beyond those the triangle count needs are ignored. A negative count is refused first,
// because the cast to size_t would make it huge.
vek_long CGeometryDB::AddFace(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                              vek_long faceNumber, vek_long triangleCount, vek_long attribute,
                              const vek_shared_array<float>& triangleData,
                              const vek_shared_array<vek_long>& linkedFaceNumbers) {
  // A block must hold its floats for every triangle, or the face record would point past its data.
  if (triangleCount < 0 ||
      triangleData.size() < vek::triangle_block::kFloatsPerTriangle * static_cast<std::size_t>(triangleCount))
    return VEK_INVALID_ARGUMENT;
  const shared_ptr<FaceRecord> record(new FaceRecord);
  // A block that could not be written (no backing file, a database file opened read-only, a full
  // disk) is a failure, not a face without triangles.
  if (triangleCount != 0 && !parts_.faces.AppendBlock(*record, triangleCount, triangleData.data()))
    return VEK_NOT_AVAILABLE;
  record->linkedFaceNumbers.assign(linkedFaceNumbers.begin(), linkedFaceNumbers.end());
  record->attribute = attribute;
  // A number already in the table keeps its present entry. The position of the face in its body is
  // looked up here; without a body or a face it stays -1, and GetFace cannot resolve the entry
  // later.
  parts_.faces.AddNumbered(body, face, faceKey, faceNumber, record);
  parts_.registry.Register(body);
  return VEK_OK;
}

vek_long CGeometryDB::SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>& groups) {
  // An empty array is no request to clear: the groups already in the model stay.
  if (groups.size() == 0) return VEK_OK;
  std::vector<set_guid>& bodyGroups = parts_.model.bodyGroups;
  bodyGroups.resize(groups.size());
  // Group i belongs to geometry record i, which is how PrepareGeometryCollection looks it up, so
  // an empty group must keep its place. Repeated GUIDs within a group collapse in the set.
  for (std::size_t i = 0; i < groups.size(); ++i)
    for (std::size_t k = 0; k < groups[i].size(); ++k) bodyGroups[i].insert(groups[i][k]);
  return VEK_OK;
}

vek_long CGeometryDB::AddFlaggedBodyIds(const vek_shared_array<GUID>& ids) {
  // Adds to the ids already there, so they may be handed over in several calls.
  for (std::size_t i = 0; i < ids.size(); ++i) parts_.model.flaggedBodyIds.insert(ids[i]);
  return VEK_OK;
}
