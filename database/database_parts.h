// The parts of one geometry database, each with one job and its own sections of the database file.
// CGeometryDB is their front: it keeps the interfaces and hands each call to the parts; the
// enumeration and the piece queries work on the parts directly.
#pragma once

#include "database/body_registry.h"
#include "database/enumerated_model.h"
#include "database/face_keys.h"
#include "database/face_table.h"
#include "database/geometry_records.h"
#include "database/piece_caches.h"
#include "database/stored_input.h"
#include "object_model/boost_names.h"

class IVEKGeometryDatabase;

namespace vek {

struct DatabaseParts {
  BodyRegistry registry;
  EnumeratedModel model;
  StoredEnumerationInput nextInput;
  GeometryRecords records;
  FaceTable faces;
  FaceKeys keys;
  PieceCaches caches;
  vek_long fileVersion = 0;  // of the database file last read; 0 before any

  // Removes the geometry records from `index` on with their face entries, and empties the piece
  // caches, which were built on them; from record 0 on also the face keys, and the cursor rewinds.
  void DiscardRecordsFrom(vek_long index);
  // Removes the records from the first one without its face data on.
  void DiscardIncompleteRecords();
  // Registers every body of the list.
  void RegisterAll(const CBodyList& bodies);
};

// The key of a kernel face: the key of its entry in the face table, else the key of its position in
// its body. 11 for a null face, 3 when its body is unknown.
vek_long KeyOfFace(DatabaseParts& parts, const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey);

// The body that a face key's first key belongs to, alive, and that first key; 3 when there is none.
vek_long FindBodyOfFaceKey(const DatabaseParts& parts, vek_long faceKey, shared_ptr<IVEKBody>& body,
                           vek_long& firstKey);

// The parts behind a database that this module made; null for any other object.
DatabaseParts* PartsOf(IVEKGeometryDatabase& database);

}  // namespace vek
