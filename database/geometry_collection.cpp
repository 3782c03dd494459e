#include "database/geometry_collection.h"

#include "bodies/body_list.h"
#include "database/geometry_db.h"
#include "tessellation/box_helpers.h"

namespace vek {

namespace {

// Whether the kernel reported a failure.
bool Combine(CGeometryDB& db, CBodyList& target, vek_long operation, CBodyList& tools) {
  bool failed = false;
  target.Combine(operation, tools, failed, [&db](const shared_ptr<IVEKBody>& body) { db.RegisterBody(body); });
  return failed;
}

// Replaces `list` by itself less `others` (copies of both take part); an empty difference, or one
// the kernel could not make, leaves it.
void SubtractIfAnythingRemains(CGeometryDB& db, CBodyList& list, const CBodyList& others) {
  if (others.empty()) return;
  CBodyList rest;
  list.CopyTo(rest);
  CBodyList tools;
  others.CopyTo(tools);
  if (!Combine(db, rest, eVEKBooleanSubtract, tools) && !rest.empty()) list = rest;
}

vek_long PrepareOne(CGeometryDB& db, std::size_t index) {
  CGeometryData& record = *db.Geometries()[index];
  const CGeometryData& previous = *db.Geometries()[index - 1];
  // The list only: the record's GUID set stays the one it was given.
  CBodyList& collection = record.collection;
  if (record.kind == 2 || !collection.empty()) return VEK_OK;
  if (!previous.bodies.empty() && record.bodies.empty()) {
    previous.bodies.CopyTo(collection);
    return VEK_OK;
  }

  set_guid wanted;
  if (index < db.BodyGroups().size()) wanted = db.BodyGroups()[index];
  for (const shared_ptr<IVEKBody>& body : db.PrimaryBodies()) {
    if (!body) continue;
    if (wanted.erase(GuidOf(body)) == 0) continue;  // each GUID once
    shared_ptr<IVEKBody> copy;
    if (body->Copy(copy) == VEK_OK && copy) collection.push_back(copy);
  }
  if (collection.empty()) return VEK_OK;

  shared_ptr<IVEKBody> block;
  const vek_long made = MakeBoxBody(db.Box(), block, guid_utils::null_guid());
  if (made != VEK_OK || !block) {
    // Unclipped bodies would pass for a prepared collection from now on.
    collection.clear();
    return made != VEK_OK ? made : vek_long(VEK_NOT_AVAILABLE);
  }
  // The kernel leaves its operands untouched, so the group's bodies outlive a clip that failed: the
  // region is then the unclipped group rather than nothing, which would be asked for again and
  // again and give every body no pieces here.
  CBodyList clipped(collection);
  CBodyList tools(1, block);
  if (!Combine(db, clipped, eVEKBooleanCommon, tools)) collection.assign(clipped.begin(), clipped.end());
  if (collection.empty()) return VEK_OK;
  SubtractIfAnythingRemains(db, collection, previous.collection);
  SubtractIfAnythingRemains(db, collection, record.bodies);
  return VEK_OK;
}

}  // namespace

vek_long PrepareGeometryCollection(CGeometryDB& db, vek_long index) {
  const std::size_t last = static_cast<std::size_t>(index);
  if (index <= 0 || last >= db.Geometries().size()) return VEK_OK;
  for (std::size_t i = 1; i <= last; ++i) {
    const vek_long result = PrepareOne(db, i);
    if (result != VEK_OK) return result;
  }
  return VEK_OK;
}

}  // namespace vek
