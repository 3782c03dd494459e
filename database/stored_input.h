// The input of the next enumeration, as SetEnumerationInput stored it: the database's own copies,
// which the host's arrays cannot change afterwards.
#pragma once

#include <list>
#include <vector>

#include "bodies/body_list.h"
#include "object_model/boost_names.h"
#include "utils/box.h"

// One group: the body GUIDs of one geometry record (a set: duplicates collapsed), its kind and GUID.
struct StoredGroup {
  set_guid bodyIds;
  vek_long kind = 0;
  GUID id = guid_utils::null_guid();
};

struct StoredEnumerationInput {
  std::list<shared_ptr<IVEKBody>> primaryBodies;
  std::list<shared_ptr<IVEKBody>> secondaryBodies;
  std::list<shared_ptr<IVEKBody>> tertiaryBodies;
  CBodyList queryBodies;
  vek::Box box;
  std::vector<StoredGroup> groups;
  std::list<GUID> flaggedBodyIds;
};

namespace vek {

// Whether `box` is finite with no minimum above its maximum.
bool IsUsableDomainBox(const Box& box);

}  // namespace vek
