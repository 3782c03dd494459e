/*
 * Picks the primary bodies whose GUID is not in the flagged set, skipping null entries, and takes
 * the model's size from those alone.
 */
#include "database/enumerated_model.h"
#include "object_model/boost_names.h"

namespace vek {

bool EnumeratedModel::IsUnflagged(const shared_ptr<IVEKBody>& body) const {
  return flaggedBodyIds.count(GuidOf(body)) == 0;
}

CBodyList EnumeratedModel::UnflaggedPrimaryBodies() const {
  CBodyList result;
  for (const auto& body : primaryBodies)
    if (body && IsUnflagged(body)) result.push_back(body);
  return result;
}

double EnumeratedModel::ModelSize() const { return UnflaggedPrimaryBodies().GetDiagonal(); }

}  // namespace vek
