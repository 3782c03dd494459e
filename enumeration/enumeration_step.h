// One step of an enumeration: one stored group with copies of its bodies, made once per enumeration.
#pragma once

#include "bodies/body_list.h"
#include "object_model/boost_names.h"

struct EnumerationStep {
  shared_ptr<CBodyList> bodies;  // null when the group names no body
  vek_long kind = 0;
  GUID id = guid_utils::null_guid();
};
