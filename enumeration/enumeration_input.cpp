// The input of an enumeration and the helpers that the enumeration shares.
#include <cmath>

#include "database/geometry_db.h"

bool IsUsableDomainBox(const double box[6]) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(box[i])) return false;
  // A flat box is a domain without volume, but not a contradiction.
  return box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
}

vek_long CGeometryDB::SetEnumerationInput(const EnumerationInput& input, const double newBox[6]) {
  StoredEnumerationInput& stored = enumerationInput;
  stored.primaryBodies.assign(input.primaryBodies.begin(), input.primaryBodies.end());
  stored.secondaryBodies.assign(input.secondaryBodies.begin(), input.secondaryBodies.end());
  stored.queryBodies.assign(input.queryBodies.begin(), input.queryBodies.end());
  stored.tertiaryBodies.assign(input.tertiaryBodies.begin(), input.tertiaryBodies.end());
  stored.flaggedBodyIds.assign(input.flaggedBodyIds.begin(), input.flaggedBodyIds.end());
  if (newBox != nullptr) std::copy(newBox, newBox + 6, stored.box);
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
  return IsUsableDomainBox(stored.box) ? VEK_OK : VEK_INVALID_ARGUMENT;
}

bool CGeometryDB::ReportProgress(vek_long percent) { return progress ? progress(percent) : true; }

void CGeometryDB::ReportMessage(const wchar_t* text) {
  if (message) message(text);
}

bool CGeometryDB::IsUnflagged(const shared_ptr<IVEKBody>& body) const {
  GUID id = guid_utils::null_guid();
  if (body) body->GetGUID(id);
  return flaggedBodyIds.count(id) == 0;
}

void CGeometryDB::GetUnflaggedPrimaryBodies(CBodyList& result) const {
  for (const auto& body : primaryBodies)
    if (body && IsUnflagged(body)) result.push_back(body);
}

double CGeometryDB::GetModelSize() const {
  CBodyList unflagged;
  GetUnflaggedPrimaryBodies(unflagged);
  return unflagged.GetDiagonal();
}

vek_long CGeometryDB::GetGeometryIndexOfBody(const GUID& id) const {
  for (std::size_t i = 0; i < geometries.size(); ++i)
    if (geometries[i]->collection.ContainsBody(id)) return static_cast<vek_long>(i);
  return -1;
}

vek_long CGeometryDB::CountGeometriesOfKind(vek_long kind, vek_long& count) {
  count = 0;
  for (const auto& record : geometries)
    if (record->kind == kind) ++count;
  return VEK_OK;
}
