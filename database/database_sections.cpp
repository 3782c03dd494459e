#include "database/database_sections.h"

#include "database/geometry_db.h"

namespace vek {

bool GetDatabaseSections(IVEKGeometryDatabase& database, DatabaseSections& sections) {
  const CGeometryDB* db = dynamic_cast<const CGeometryDB*>(&database);
  if (db == nullptr) return false;
  // A body registered under several handles is stored once.
  set_guid bodies;
  for (const KnownBody& known : db->KnownBodies()) bodies.insert(known.id);
  sections.fileVersion = db->FileVersion();
  sections.sizes = {{"bodyGroups", db->BodyGroups().size()},
                    {"bodies", bodies.size()},
                    {"flaggedBodyIds", db->FlaggedBodyIds().size()},
                    {"faceKeyBases", db->KeyBases().size()},
                    {"primaryBodies", db->PrimaryBodies().size()},
                    {"secondaryBodies", db->SecondaryBodies().size()},
                    {"tertiaryBodies", db->TertiaryBodies().size()},
                    {"geometries", db->Geometries().size()},
                    {"bodyPieces", db->BodyPieces().size()},
                    {"faceTable", db->Faces().size()},
                    {"cacheBodyIds", db->CacheBodyIds().size()},
                    {"faceBodyIdCache", db->FaceBodyIdCache().size()},
                    {"faceBodyIdCache2", db->FaceBodyIdCache2().size()}};
  return true;
}

}  // namespace vek
