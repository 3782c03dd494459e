// Pieces of the database file that several parts write: body lists (stored as their bodies'
// GUIDs and resolved against the stored bodies when read), collections and maps of GUID sets.
#pragma once

#include <map>

#include "bodies/body_list.h"
#include "database/body_registry.h"

namespace vek {

class DatabaseArchive;

// GUID sets by a number (face keys or -1).
using GuidSetMap = std::map<vek_long, set_guid>;

void SerializeBodyList(DatabaseArchive& archive, CBodyList& list, const BodyMap& bodies);
void SerializeBodiesCollection(DatabaseArchive& archive, CBodiesCollection& collection, const BodyMap& bodies);
void SerializeGuidSetMap(DatabaseArchive& archive, GuidSetMap& map);

}  // namespace vek
