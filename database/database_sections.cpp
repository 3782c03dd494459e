/*
 * Counts the elements a database holds in each section, taken from the parts in memory. The names
 * and their order are written out by hand to follow SerializeDatabase, so a section added there
 * needs its place here too; the domain box is left out.
 */
#include "database/database_sections.h"

#include "database/database_parts.h"

namespace vek {

bool GetDatabaseSections(IVEKGeometryDatabase& database, DatabaseSections& sections) {
  const DatabaseParts* parts = PartsOf(database);
  if (parts == nullptr) return false;
  const EnumeratedModel& model = parts->model;
  // Set when a file is read, while the sizes below are those at the moment of the call.
  sections.fileVersion = parts->fileVersion;
  // A body registered under several handles is stored once.
  sections.sizes = {{"bodyGroups", model.bodyGroups.size()},
                    {"bodies", parts->registry.DistinctCount()},
                    {"flaggedBodyIds", model.flaggedBodyIds.size()},
                    {"faceKeyBases", parts->keys.Bases().size()},
                    {"primaryBodies", model.primaryBodies.size()},
                    {"secondaryBodies", model.secondaryBodies.size()},
                    {"tertiaryBodies", model.tertiaryBodies.size()},
                    {"geometries", parts->records.Count()},
                    {"bodyPieces", parts->caches.bodyPieces.size()},
                    {"faceTable", parts->faces.Size()},
                    {"cacheBodyIds", parts->caches.cacheBodyIds.size()},
                    {"faceBodyIdCache", parts->caches.faceBodyIdCache.size()},
                    {"faceBodyIdCache2", parts->caches.faceBodyIdCache2.size()}};
  return true;
}

}  // namespace vek
