/*
 * Writes and reads the building blocks shared by several sections of the database file. Bodies are
 * stored as GUIDs only, so reading needs the body map already loaded.
 */
#include "database/shared_sections.h"

#include "database/database_archive.h"

namespace vek {

void SerializeBodyList(DatabaseArchive& archive, CBodyList& list, const BodyMap& bodies) {
  archive.CheckGood();
  if (archive.Reading()) list.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(list.size());
  archive.Count(count, 16);
  if (!archive.Reading()) {
    for (const auto& body : list) {
      GUID id = GuidOf(body);
      archive.Guid(id);
    }
    return;
  }
  for (vek_long i = 0; i < count; ++i) {
    GUID id;
    archive.Guid(id);
    const auto found = bodies.find(id);
    // A GUID missing from the map is skipped, so the list can end up shorter than the stored
    // count.
    if (found != bodies.end()) list.push_back(found->second);
  }
}

void SerializeBodiesCollection(DatabaseArchive& archive, CBodiesCollection& collection, const BodyMap& bodies) {
  archive.Version();
  archive.GuidSet(collection.bodyGuids);
  // The collection is itself the body list here; its GUID set, stored separately above, keeps even
  // the GUIDs whose bodies are not found.
  SerializeBodyList(archive, collection, bodies);
}

void SerializeGuidSetMap(DatabaseArchive& archive, GuidSetMap& map) {
  if (archive.Reading()) map.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(map.size());
  archive.Count(count, 8);
  if (!archive.Reading()) {
    for (auto& entry : map) {
      vek_long key = entry.first;
      archive.Int32(key);
      archive.GuidSet(entry.second);
    }
    return;
  }
  for (vek_long i = 0; i < count; ++i) {
    vek_long key = 0;
    set_guid ids;
    archive.Int32(key);
    archive.GuidSet(ids);
    // Keys were written in ascending order, so the end hint makes each insertion cheap; other
    // orders still work.
    map.insert(map.end(), std::make_pair(key, ids));
  }
}

}  // namespace vek
