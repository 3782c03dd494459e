/*
 * Stores and reloads the results of the piece queries, so that they need not be computed again
 * after a database is opened. Body pieces are written as GUID lists, and reading resolves them
 * against the given body map, which must therefore be filled first. Null elements survive the
 * round trip, keeping "not computed" distinct from a computed list without pieces.
 */
#include "database/piece_caches.h"

#include "database/database_archive.h"
#include "object_model/boost_names.h"

namespace vek {

namespace {

// The smallest body pieces entry a file can hold, to reject counts it cannot.
const std::int64_t kMinPiecesEntry = 16 + 4;

}  // namespace

void PieceCaches::Clear() {
  bodyPieces.clear();
  faceBodyIdCache.clear();
  faceBodyIdCache2.clear();
  cacheBodyIds.clear();
}

void PieceCaches::SerializeBodyPieces(DatabaseArchive& archive, const BodyMap& bodies) {
  if (archive.Reading()) bodyPieces.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(bodyPieces.size());
  archive.Count(count, kMinPiecesEntry);
  if (archive.Reading()) {
    for (vek_long i = 0; i < count; ++i) {
      GUID id;
      archive.Guid(id);
      vek_long elements = 0;
      // The minimum is one byte because a null element consists of its flag alone.
      archive.Count(elements, 1);
      std::vector<shared_ptr<CBodyList>> lists(static_cast<std::size_t>(elements));
      for (auto& list : lists) {
        std::uint8_t empty = 1;
        archive.Byte(empty);
        if (empty != 0) continue;
        list.reset(new CBodyList);
        SerializeBodyList(archive, *list, bodies);
      }
      // For a GUID that occurs twice, insert keeps the first entry.
      bodyPieces.insert(std::make_pair(id, lists));
    }
    return;
  }
  for (auto& entry : bodyPieces) {
    // Copied because map keys are const, while the archive takes a reference it can also read
    // into.
    GUID id = entry.first;
    archive.Guid(id);
    vek_long elements = static_cast<vek_long>(entry.second.size());
    archive.Int32(elements);
    for (auto& list : entry.second) {
      std::uint8_t empty = list ? 0 : 1;
      archive.Byte(empty);
      if (list) SerializeBodyList(archive, *list, bodies);
    }
  }
}

void PieceCaches::SerializeFaceCaches(DatabaseArchive& archive) {
  archive.GuidSet(cacheBodyIds);
  SerializeGuidSetMap(archive, faceBodyIdCache);
  SerializeGuidSetMap(archive, faceBodyIdCache2);
}

}  // namespace vek
