// Filling the database's tables directly, record by record.
#include "database/geometry_db.h"
#include "object_model/binary_io.h"

namespace {

template <class T>
void Append(const vek_shared_array<T>& from, std::list<T>& to) {
  for (std::size_t i = 0; i < from.size(); ++i) to.push_back(from[i]);
}

}  // namespace

vek_long CGeometryDB::Reset() {
  DiscardGeometriesFrom(0);
  CloseBackingFile();
  return VEK_OK;
}

vek_long CGeometryDB::SetPrimaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  primaryBodies.clear();
  Append(bodies, primaryBodies);
  for (const auto& body : primaryBodies) RegisterBody(body);
  return VEK_OK;
}

vek_long CGeometryDB::SetSecondaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  secondaryBodies.clear();
  Append(bodies, secondaryBodies);
  for (const auto& body : secondaryBodies) RegisterBody(body);
  return VEK_OK;
}

vek_long CGeometryDB::SetBox(const double newBox[6]) {
  if (newBox == nullptr) return VEK_INVALID_ARGUMENT;
  std::copy(newBox, newBox + 6, box);
  return VEK_OK;
}

vek_long CGeometryDB::AddGeometry(const vek_shared_array<GUID>& collectionIds,
                                  const vek_shared_array<shared_ptr<IVEKBody>>& collectionBodies,
                                  const vek_shared_array<shared_ptr<IVEKBody>>& bodies, vek_long kind, const GUID& id,
                                  double maxDeviation, vek_long firstFaceNumber,
                                  const vek_shared_array<vek_long>& faceNumbers) {
  shared_ptr<CGeometryData> record(new CGeometryData(kind, id));
  for (std::size_t i = 0; i < collectionIds.size(); ++i) record->collection.AddBodyId(collectionIds[i]);
  Append(collectionBodies, record->collection);
  for (const auto& body : record->collection) RegisterBody(body);
  Append(bodies, record->bodies);
  for (const auto& body : record->bodies) RegisterBody(body);
  record->maxDeviation = maxDeviation;
  record->firstFaceNumber = firstFaceNumber;
  record->faceNumbers.assign(faceNumbers.begin(), faceNumbers.end());
  geometries.push_back(record);
  return VEK_OK;
}

vek_long CGeometryDB::AddFace(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                              vek_long faceNumber, vek_long triangleCount, vek_long attribute,
                              const vek_shared_array<float>& triangleData,
                              const vek_shared_array<vek_long>& linkedFaceNumbers) {
  // A block must hold its 24 floats per triangle, or the record would point past its data.
  if (triangleCount < 0 || triangleData.size() < 24 * static_cast<std::size_t>(triangleCount))
    return VEK_INVALID_ARGUMENT;
  shared_ptr<FaceRecord> record(new FaceRecord);
  if (triangleCount != 0) {
    std::iostream& stream = GetBackingStream();
    if (file && file->ChangedElsewhere()) return VEK_NOT_AVAILABLE;
    stream.clear();
    stream.seekp(0, std::ios::end);
    const std::streampos at = stream.tellp();
    std::vector<char> block(96 * static_cast<std::size_t>(triangleCount));
    vek::binary::FloatsToBytes(triangleData.data(), 24 * static_cast<std::size_t>(triangleCount), block.data());
    stream.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (file) file->NoteOwnWrites();
    // A block that could not be written (no backing file, a database file opened read-only, a
    // full disk) is a failure, not a face without triangles.
    if (at == std::streampos(-1) || !stream.good()) {
      stream.clear();
      return VEK_NOT_AVAILABLE;
    }
    record->triangleCount = triangleCount;
    record->position = static_cast<std::int64_t>(at);
  }
  record->linkedFaceNumbers.assign(linkedFaceNumbers.begin(), linkedFaceNumbers.end());
  record->attribute = attribute;
  faceTable.insert(BuildFaceEntry(body, face, faceKey, faceNumber, record));
  RegisterBody(body);
  return VEK_OK;
}

vek_long CGeometryDB::SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>& groups) {
  if (groups.size() == 0) return VEK_OK;
  bodyGroups.resize(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i)
    for (std::size_t k = 0; k < groups[i].size(); ++k) bodyGroups[i].insert(groups[i][k]);
  return VEK_OK;
}

vek_long CGeometryDB::AddFlaggedBodyIds(const vek_shared_array<GUID>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) flaggedBodyIds.insert(ids[i]);
  return VEK_OK;
}
