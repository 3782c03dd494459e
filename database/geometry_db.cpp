// CGeometryDB: construction, the interfaces, the body registry and the geometry records.
#include "database/geometry_db.h"

#include "object_model/interface_query.h"

CGeometryDB::CGeometryDB() = default;

CGeometryDB::~CGeometryDB() {
  Reset();
  progress.clear();
  message.clear();
}

vek_long CGeometryDB::GetInterface(boost::any& target) {
  return vek::QueryInterface<IVEKGeometryDatabase, IVEKFacesKeyGenerator, IVEKGeometryDatabaseConverter>(this, target);
}

void CGeometryDB::RegisterBody(const shared_ptr<IVEKBody>& body) {
  if (!body) return;
  KnownBody known;
  known.id = guid_utils::null_guid();
  body->GetGUID(known.id);
  known.body = body;
  knownBodies.push_back(known);
}

vek_long CGeometryDB::GetGeometryCount(vek_long& count) {
  count = static_cast<vek_long>(geometries.size());
  return VEK_OK;
}

vek_long CGeometryDB::GetGeometryKind(const vek_long& index, vek_long& kind) {
  if (index < 0 || index >= static_cast<vek_long>(geometries.size())) return VEK_INVALID_ARGUMENT;
  kind = geometries[static_cast<std::size_t>(index)]->kind;
  return VEK_OK;
}

vek_long CGeometryDB::GetNextGeometry(vek_shared_array<shared_ptr<IVEKBody>>& bodies,
                                      vek_shared_array<vek_long>& faceNumbers,
                                      vek_shared_array<vek_long>& linkedFaceNumbers, vek_long& triangleCount,
                                      vek_long& linkedTriangleCount, vek_long& kind, GUID& id, double& maxDeviation) {
  if (cursor < 0 || cursor >= static_cast<vek_long>(geometries.size())) {
    bodies.resize(0);
    faceNumbers.resize(0);
    linkedFaceNumbers.resize(0);
    return VEK_OK;
  }
  const shared_ptr<CGeometryData> record = geometries[static_cast<std::size_t>(cursor++)];
  triangleCount = 0;
  linkedTriangleCount = 0;
  kind = record->kind;
  id = record->id;
  maxDeviation = record->maxDeviation;

  bodies.assign(record->bodies.begin(), record->bodies.end());
  faceNumbers.assign(record->faceNumbers.begin(), record->faceNumbers.end());

  std::vector<vek_long> linked;
  for (vek_long number : record->faceNumbers) {
    const FaceEntry& entry = FindFaceEntry(number);
    if (!entry.record) continue;
    triangleCount += entry.record->triangleCount;
    for (vek_long other : entry.record->linkedFaceNumbers) {
      linked.push_back(other);
      const FaceEntry& linkedEntry = FindFaceEntry(other);
      if (linkedEntry.record) linkedTriangleCount += linkedEntry.record->triangleCount;
    }
  }
  linkedFaceNumbers.assign(linked.begin(), linked.end());
  return VEK_OK;
}

void CGeometryDB::DiscardGeometriesFrom(vek_long index) {
  if (index < 0) index = 0;
  if (index < static_cast<vek_long>(geometries.size())) {
    const vek_long first = geometries[static_cast<std::size_t>(index)]->firstFaceNumber;
    auto& byNumber = faceTable.get<vek::tags::ByNumber>();
    byNumber.erase(byNumber.lower_bound(first), byNumber.end());
    geometries.erase(geometries.begin() + index, geometries.end());
  }
  bodyPieces.clear();
  faceBodyIdCache.clear();
  faceBodyIdCache2.clear();
  cacheBodyIds.clear();
  if (index == 0) {
    cursor = 0;
    faceKeyBases.clear();
  }
}

void CGeometryDB::DiscardIncompleteGeometries() {
  for (std::size_t i = 0; i < geometries.size(); ++i) {
    if (!geometries[i]->hasFaceData) {
      DiscardGeometriesFrom(static_cast<vek_long>(i));
      return;
    }
  }
}
