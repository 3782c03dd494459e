// The model a database describes: the body lists the last enumeration worked on (or a database file
// or the converter gave), each geometry record's group of body GUIDs, the domain box and the
// flagged bodies.
#pragma once

#include <vector>

#include "bodies/body_list.h"
#include "object_model/boost_names.h"
#include "utils/box.h"

namespace vek {

struct EnumeratedModel {
  CBodyList primaryBodies;  // their order defines the face keys
  CBodyList secondaryBodies;
  CBodyList tertiaryBodies;
  std::vector<set_guid> bodyGroups;  // per geometry record
  Box box;
  set_guid flaggedBodyIds;

  bool IsUnflagged(const shared_ptr<IVEKBody>& body) const;
  // The primary bodies that are not flagged, in order.
  CBodyList UnflaggedPrimaryBodies() const;
  // The diagonal of the box around the unflagged primary bodies; 0 without any.
  double ModelSize() const;
};

}  // namespace vek
