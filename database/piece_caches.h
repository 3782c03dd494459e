// What the piece queries computed once and keep: the pieces of bodies at every geometry record,
// and for each face key the GUIDs of the face's parts outside and inside the query bodies.
#pragma once

#include <map>
#include <vector>

#include "database/shared_sections.h"
#include "object_model/boost_names.h"

namespace vek {

// Per body GUID, one element per geometry record: the pieces there, or null while not computed.
using BodyPiecesMap = std::map<GUID, std::vector<shared_ptr<CBodyList>>, guid_utils::compare>;

struct PieceCaches {
  BodyPiecesMap bodyPieces;
  GuidSetMap faceBodyIdCache;   // per face key: the parts outside the query bodies, or the whole face
  GuidSetMap faceBodyIdCache2;  // per face key: the parts inside the query bodies
  set_guid cacheBodyIds;        // the query bodies the face caches were made with

  void Clear();
  // The body pieces section.
  void SerializeBodyPieces(DatabaseArchive& archive, const BodyMap& bodies);
  // The three face cache sections.
  void SerializeFaceCaches(DatabaseArchive& archive);
};

}  // namespace vek
