#include "database/geometry_collection.h"

#include "bodies/body_geometry.h"
#include "bodies/body_list.h"
#include "database/database_parts.h"
#include "object_model/boost_names.h"

namespace vek {

namespace {

// Whether the kernel reported a failure.
bool Combine(DatabaseParts& parts, CBodyList& target, vek_long operation, CBodyList& tools) {
  bool failed = false;
  target.Combine(operation, tools, failed,
                 [&parts](const shared_ptr<IVEKBody>& body) { parts.registry.Register(body); });
  return failed;
}

// Replaces `list` by itself less `others` (copies of both take part); an empty difference, or one
// the kernel could not make, leaves it.
void SubtractIfAnythingRemains(DatabaseParts& parts, CBodyList& list, const CBodyList& others) {
  if (others.empty()) return;
  CBodyList rest;
  list.CopyTo(rest);
  CBodyList tools;
  others.CopyTo(tools);
  if (!Combine(parts, rest, eVEKBooleanSubtract, tools) && !rest.empty()) list = rest;
}

vek_long PrepareOne(DatabaseParts& parts, std::size_t index) {
  CGeometryData& record = parts.records.At(index);
  const CGeometryData& previous = parts.records.At(index - 1);
  // The list only: the record's GUID set stays the one it was given.
  CBodyList& collection = record.collection;
  if (record.kind == 2 || !collection.empty()) return VEK_OK;
  if (!previous.bodies.empty() && record.bodies.empty()) {
    previous.bodies.CopyTo(collection);
    return VEK_OK;
  }

  set_guid wanted;
  if (index < parts.model.bodyGroups.size()) wanted = parts.model.bodyGroups[index];
  for (const shared_ptr<IVEKBody>& body : parts.model.primaryBodies) {
    if (!body) continue;
    if (wanted.erase(GuidOf(body)) == 0) continue;  // each GUID once
    shared_ptr<IVEKBody> copy;
    if (body->Copy(copy) == VEK_OK && copy) collection.push_back(copy);
  }
  if (collection.empty()) return VEK_OK;

  shared_ptr<IVEKBody> block;
  const vek_long made = MakeBoxBody(parts.model.box, block, guid_utils::null_guid());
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
  if (!Combine(parts, clipped, eVEKBooleanCommon, tools)) collection.assign(clipped.begin(), clipped.end());
  if (collection.empty()) return VEK_OK;
  SubtractIfAnythingRemains(parts, collection, previous.collection);
  SubtractIfAnythingRemains(parts, collection, record.bodies);
  return VEK_OK;
}

}  // namespace

vek_long PrepareGeometryCollection(DatabaseParts& parts, vek_long index) {
  const std::size_t last = static_cast<std::size_t>(index);
  if (index <= 0 || last >= parts.records.Count()) return VEK_OK;
  for (std::size_t i = 1; i <= last; ++i) {
    const vek_long result = PrepareOne(parts, i);
    if (result != VEK_OK) return result;
  }
  return VEK_OK;
}

}  // namespace vek
