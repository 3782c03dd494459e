/*
 * Turns a face into an integer key and a key back into its body. KeyOf hands out the first keys
 * when the table is empty and adds the face's position to its body's first key; BaseOf searches
 * the same table by first key. A filled table is not handed out again, so a new list of primary
 * bodies needs a Clear before it gets keys.
 */
#include "database/face_keys.h"

#include "database/database_archive.h"
#include "object_model/boost_names.h"

namespace vek {

namespace {

vek_long FacePosition(const shared_ptr<IVEKTopolBody>& body, const shared_ptr<IVEKTopolFace>& face) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  body->GetFaces(faces);
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i] == face) return static_cast<vek_long>(i);
  return -1;
}

}  // namespace

void FaceKeys::HandOut(const CBodyList& primaryBodies) {
  vek_long running = 1;
  for (const auto& body : primaryBodies) {
    if (!body) continue;
    bases_.insert(FaceKeyBase{GuidOf(body), running});
    shared_ptr<IVEKTopolBody> kernelBody;
    if (body->GetTopolBody(kernelBody) == VEK_OK && kernelBody) {
      vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
      kernelBody->GetFaces(faces);
      // Bodies of 6 and 4 faces start at 1 and 7, and a third would start at 11.
      running += static_cast<vek_long>(faces.size());
    }
  }
}

vek_long FaceKeys::KeyOf(const GUID& bodyId, const shared_ptr<IVEKTopolFace>& face, const CBodyList& primaryBodies,
                         vek_long& faceKey) {
  faceKey = -1;
  if (!face) return VEK_INVALID_ARGUMENT;
  if (bases_.empty()) HandOut(primaryBodies);
  const auto& byBody = bases_.get<tags::ByBody>();
  const auto base = byBody.find(bodyId);
  if (base == byBody.end()) return VEK_NOT_AVAILABLE;
  shared_ptr<IVEKTopolBody> owner;
  if (face->GetBody(owner) != VEK_OK || !owner) return VEK_NOT_AVAILABLE;
  const vek_long position = FacePosition(owner, face);
  if (position < 0) return VEK_NOT_AVAILABLE;
  faceKey = base->firstKey + position;
  return VEK_OK;
}

bool FaceKeys::BaseOf(vek_long faceKey, GUID& bodyId, vek_long& firstKey) const {
  const auto& byFirstKey = bases_.get<tags::ByFirstKey>();
  // The base wanted is the last one not above the key: with bases 1 and 7, key 8 finds the end and
  // steps back to 7, while key 0 finds the beginning and has none.
  auto above = byFirstKey.upper_bound(faceKey);
  if (above == byFirstKey.begin()) return false;
  --above;
  bodyId = above->bodyId;
  firstKey = above->firstKey;
  return true;
}

void FaceKeys::Serialize(DatabaseArchive& archive) {
  if (archive.Reading()) bases_.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(bases_.size());
  // An entry takes 16 bytes of GUID and 4 of first key.
  archive.Count(count, 20);
  if (archive.Reading()) {
    for (vek_long i = 0; i < count; ++i) {
      FaceKeyBase base;
      archive.Guid(base.bodyId);
      archive.Int32(base.firstKey);
      bases_.insert(base);
    }
    return;
  }
  for (FaceKeyBase base : bases_.get<tags::ByBody>()) {
    archive.Guid(base.bodyId);
    archive.Int32(base.firstKey);
  }
}

}  // namespace vek
