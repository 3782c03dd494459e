/*
 * Holds the operations that span several parts of a database, so that the parts stay in step.
 * Discarding records also takes away the face entries and cached pieces that go with them, while
 * the lookups lead from a face to its key and from a key back to a living body.
 */
#include "database/database_parts.h"

#include "database/geometry_db.h"
#include "object_model/boost_names.h"
#include "vek/body_object.h"

namespace vek {

bool IsUsableDomainBox(const Box& box) {
  if (!box.IsFinite()) return false;
  // A flat box is a domain without volume, but not a contradiction.
  return box.min[0] <= box.max[0] && box.min[1] <= box.max[1] && box.min[2] <= box.max[2];
}

void DatabaseParts::DiscardRecordsFrom(vek_long index) {
  if (index < 0) index = 0;
  // The records go first because the truncation yields the first face key to erase; a negative one
  // leaves the face table as it is.
  const vek_long firstFace = records.TruncateFrom(static_cast<std::size_t>(index));
  if (firstFace >= 0) faces.EraseFrom(firstFace);
  caches.Clear();
  if (index == 0) {
    records.Rewind();
    keys.Clear();
  }
}

void DatabaseParts::DiscardIncompleteRecords() {
  for (std::size_t i = 0; i < records.Count(); ++i) {
    if (!records.At(i).hasFaceData) {
      // Later records go too, even those with face data: if 2 of 0 to 4 lacks it, 2, 3 and 4 are
      // removed.
      DiscardRecordsFrom(static_cast<vek_long>(i));
      return;
    }
  }
}

void DatabaseParts::RegisterAll(const CBodyList& bodies) {
  for (const auto& body : bodies) registry.Register(body);
}

vek_long KeyOfFace(DatabaseParts& parts, const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) {
  if (!face) return VEK_INVALID_ARGUMENT;
  faceKey = -1;
  if (parts.faces.KeyOfFace(face, faceKey)) return VEK_OK;
  shared_ptr<IVEKTopolBody> kernelBody;
  if (face->GetBody(kernelBody) != VEK_OK || !kernelBody) return VEK_NOT_AVAILABLE;
  // The GUID a wrapped kernel body has: its own when it is wrapped already.
  const shared_ptr<IVEKBody> body = CBody::Wrap(kernelBody, guid_utils::null_guid());
  return parts.keys.KeyOf(GuidOf(body), face, parts.model.primaryBodies, faceKey);
}

vek_long FindBodyOfFaceKey(const DatabaseParts& parts, vek_long faceKey, shared_ptr<IVEKBody>& body,
                           vek_long& firstKey) {
  GUID bodyId;
  vek_long first = 0;
  if (!parts.keys.BaseOf(faceKey, bodyId, first)) return VEK_NOT_AVAILABLE;
  const shared_ptr<IVEKBody> alive = parts.registry.FindAlive(bodyId);
  if (!alive) return VEK_NOT_AVAILABLE;
  // Set only once the body has proved alive, so a failure leaves the caller's values untouched.
  body = alive;
  firstKey = first;
  return VEK_OK;
}

DatabaseParts* PartsOf(IVEKGeometryDatabase& database) {
  CGeometryDB* db = dynamic_cast<CGeometryDB*>(&database);
  return db == nullptr ? nullptr : &db->Parts();
}

}  // namespace vek
