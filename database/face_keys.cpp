// Face keys: a body's first key plus the face's position in its body.
#include "database/geometry_db.h"

namespace {

vek_long FacePosition(const shared_ptr<IVEKTopolBody>& body, const shared_ptr<IVEKTopolFace>& face) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  body->GetFaces(faces);
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i] == face) return static_cast<vek_long>(i);
  return -1;
}

}  // namespace

void CGeometryDB::BuildFaceKeyBases() {
  vek_long running = 1;
  for (const auto& body : primaryBodies) {
    if (!body) continue;
    GUID id = guid_utils::null_guid();
    body->GetGUID(id);
    faceKeyBases.insert(FaceKeyBase{id, running});
    shared_ptr<IVEKTopolBody> kernelBody;
    if (body->GetTopolBody(kernelBody) == VEK_OK && kernelBody) {
      vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
      kernelBody->GetFaces(faces);
      running += static_cast<vek_long>(faces.size());
    }
  }
}

vek_long CGeometryDB::GetFaceKey(const GUID& bodyId, const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) {
  faceKey = -1;
  if (!face) return VEK_INVALID_ARGUMENT;
  if (faceKeyBases.empty()) BuildFaceKeyBases();
  const auto& byBody = faceKeyBases.get<vek::tags::ByBody>();
  const auto base = byBody.find(bodyId);
  if (base == byBody.end()) return VEK_NOT_AVAILABLE;
  shared_ptr<IVEKTopolBody> owner;
  if (face->GetBody(owner) != VEK_OK || !owner) return VEK_NOT_AVAILABLE;
  const vek_long position = FacePosition(owner, face);
  if (position < 0) return VEK_NOT_AVAILABLE;
  faceKey = base->firstKey + position;
  return VEK_OK;
}

vek_long CGeometryDB::FindBodyOfFaceKey(vek_long faceKey, shared_ptr<IVEKBody>& body, vek_long& firstKey) const {
  const auto& byFirstKey = faceKeyBases.get<vek::tags::ByFirstKey>();
  auto above = byFirstKey.upper_bound(faceKey);
  if (above == byFirstKey.begin()) return VEK_NOT_AVAILABLE;
  const FaceKeyBase& base = *--above;
  for (const KnownBody& known : knownBodies) {
    if (known.id != base.bodyId) continue;
    const shared_ptr<IVEKBody> alive = known.body.lock();
    if (!alive) continue;
    body = alive;
    firstKey = base.firstKey;
    return VEK_OK;
  }
  return VEK_NOT_AVAILABLE;
}

vek_long CGeometryDB::GetFaceOfKey(vek_long faceKey, shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKBody> body;
  vek_long firstKey = 0;
  const vek_long result = FindBodyOfFaceKey(faceKey, body, firstKey);
  if (result != VEK_OK) return result;
  if (!body) return VEK_NOT_AVAILABLE;
  shared_ptr<IVEKTopolBody> kernelBody;
  if (body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) return VEK_NOT_AVAILABLE;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  kernelBody->GetFaces(faces);
  const std::int64_t position = static_cast<std::int64_t>(faceKey) - firstKey;
  if (position < 0 || position >= static_cast<std::int64_t>(faces.size())) return VEK_NOT_AVAILABLE;
  face = faces[static_cast<std::size_t>(position)];
  return VEK_OK;
}
