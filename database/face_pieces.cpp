/*
 * Finds the pieces of a face in a geometry record, for the whole face or separately for its parts
 * outside and inside the query bodies. The face becomes a sheet body, its parts go through
 * BodyPieceQuery for every record, and CollectPieces reads the results back from the shared
 * bodyPieces cache. Two maps hold the part GUIDs by face key: faceBodyIdCache for outside or
 * whole, faceBodyIdCache2 for inside. An entry in the second marks the face as split.
 */
#include "database/face_pieces.h"

#include "bodies/body_list.h"
#include "database/body_pieces.h"
#include "database/database_parts.h"
#include "object_model/boost_names.h"
#include "vek/body_object.h"

namespace vek {

namespace {

// Key -1 stands for a face without a key, which is not cached. The pointer returned leads into the
// map and is valid only as long as its entry.
const set_guid* Find(const GuidSetMap& cache, vek_long key) {
  if (key == -1) return nullptr;
  const auto found = cache.find(key);
  return found == cache.end() ? nullptr : &found->second;
}

bool HasBodies(const CBodyList& list) {
  for (const shared_ptr<IVEKBody>& body : list)
    if (body) return true;
  return false;
}

}  // namespace

void FacePieceQuery::RefreshFaceCaches() {
  set_guid current;
  for (const shared_ptr<IVEKBody>& body : parts_.nextInput.queryBodies)
    if (body) current.insert(GuidOf(body));
  // Sets are compared, so the same query bodies in another order or listed twice keep the caches.
  if (current == parts_.caches.cacheBodyIds) return;
  // The pieces go before the maps are cleared, since their GUIDs are read from the maps.
  for (const GuidSetMap* cache : {&parts_.caches.faceBodyIdCache2, &parts_.caches.faceBodyIdCache})
    for (const auto& entry : *cache) ForgetPieces(entry.second);
  parts_.caches.faceBodyIdCache2.clear();
  parts_.caches.faceBodyIdCache.clear();
  parts_.caches.cacheBodyIds = current;
}

vek_long FacePieceQuery::Split(const shared_ptr<IVEKTopolFace>& face, vek_long g,
                               vek_shared_array<shared_ptr<IVEKBody>>& outsidePieces,
                               vek_shared_array<shared_ptr<IVEKBody>>& insidePieces) {
  if (g < 0 || g >= static_cast<vek_long>(parts_.records.Count()) || !face) return VEK_INVALID_ARGUMENT;
  // Has to come before the lookups, because it may clear the maps that the pointers below lead
  // into.
  RefreshFaceCaches();
  const vek_long key = FaceKey(face);
  const set_guid* cachedOutside = Find(parts_.caches.faceBodyIdCache, key);
  const set_guid* cachedInside = Find(parts_.caches.faceBodyIdCache2, key);
  const bool hasQueries = HasBodies(parts_.nextInput.queryBodies);

  set_guid outsideIds;
  set_guid insideIds;
  // A face that only GetFaceBodyPieces cached was never split: with query bodies it is split now.
  if (cachedInside != nullptr || (cachedOutside != nullptr && !hasQueries)) {
    if (cachedOutside != nullptr) outsideIds = *cachedOutside;
    if (cachedInside != nullptr) insideIds = *cachedInside;
    const std::vector<shared_ptr<IVEKBody>> outsideFound = CollectPieces(outsideIds, g);
    const std::vector<shared_ptr<IVEKBody>> insideFound = CollectPieces(insideIds, g);
    outsidePieces.assign(outsideFound.begin(), outsideFound.end());
    insidePieces.assign(insideFound.begin(), insideFound.end());
    return VEK_OK;
  }

  shared_ptr<IVEKBody> faceBody;
  const vek_long made = MakeFaceBody(face, faceBody);
  if (made != VEK_OK || !faceBody) return made;
  if (cachedOutside != nullptr) {
    // The GUIDs lie in the map entry itself, so the entry is erased only after they are used.
    ForgetPieces(*cachedOutside);
    parts_.caches.faceBodyIdCache.erase(key);
  }
  // Without query bodies the whole face stays outside and inside stays empty.
  CBodyList outside(1, faceBody);
  CBodyList inside;
  CBodyList queries;
  parts_.nextInput.queryBodies.CopyTo(queries);
  if (!queries.empty()) {
    const vek_long split = SplitByQueries(faceBody, queries, outside, inside);
    if (split != VEK_OK) return split;
  }

  vek_long result = FillPieces(outside, outsideIds);
  // Runs even when the outside parts failed, so the inside parts get their pieces too; the outside
  // failure is the one reported.
  const vek_long insideResult = FillPieces(inside, insideIds);
  if (result == VEK_OK) result = insideResult;
  // Collected before ForgetPieces below can erase the lists, so a face without a key still gets
  // its pieces.
  const std::vector<shared_ptr<IVEKBody>> outsideFound = CollectPieces(outsideIds, g);
  const std::vector<shared_ptr<IVEKBody>> insideFound = CollectPieces(insideIds, g);
  if (key != -1 && result == VEK_OK) {
    parts_.caches.faceBodyIdCache[key] = outsideIds;
    // Stored even when empty: the entry alone tells the next call that the face was split, and
    // that nothing of it lies inside.
    parts_.caches.faceBodyIdCache2[key] = insideIds;
  } else {
    // Parts that no cache names could never be asked for again.
    ForgetPieces(outsideIds);
    ForgetPieces(insideIds);
  }
  if (result != VEK_OK) return result;
  outsidePieces.assign(outsideFound.begin(), outsideFound.end());
  insidePieces.assign(insideFound.begin(), insideFound.end());
  return VEK_OK;
}

vek_long FacePieceQuery::Whole(const shared_ptr<IVEKTopolFace>& face, vek_long g,
                               vek_shared_array<shared_ptr<IVEKBody>>& pieces) {
  const vek_long count = static_cast<vek_long>(parts_.records.Count());
  // One past the last record is accepted here but not by Split: with 3 records, 3 gives an empty
  // result and 4 is an invalid argument.
  if (g < 0 || g > count || !face) return VEK_INVALID_ARGUMENT;
  if (g == count) {
    // No record there: nothing to compute, and nothing cached that later calls would miss.
    pieces.resize(0);
    return VEK_OK;
  }
  const vek_long key = FaceKey(face);
  const set_guid* cachedOutside = Find(parts_.caches.faceBodyIdCache, key);
  const set_guid* cachedInside = Find(parts_.caches.faceBodyIdCache2, key);
  if (cachedOutside != nullptr || cachedInside != nullptr) {
    // The parts of a split face make up the whole face.
    set_guid ids;
    if (cachedOutside != nullptr) ids = *cachedOutside;
    if (cachedInside != nullptr) ids.insert(cachedInside->begin(), cachedInside->end());
    const std::vector<shared_ptr<IVEKBody>> found = CollectPieces(ids, g);
    pieces.assign(found.begin(), found.end());
    return VEK_OK;
  }

  shared_ptr<IVEKBody> faceBody;
  const vek_long made = MakeFaceBody(face, faceBody);
  if (made != VEK_OK || !faceBody) return made;
  set_guid ids;
  const vek_long result = FillPieces(CBodyList(1, faceBody), ids);
  const std::vector<shared_ptr<IVEKBody>> found = CollectPieces(ids, g);
  // Only the outside map gets an entry. The missing inside entry lets a later Split with query
  // bodies see that the face is still uncut.
  if (key != -1 && result == VEK_OK) parts_.caches.faceBodyIdCache[key] = ids;
  else ForgetPieces(ids);
  if (result != VEK_OK) return result;
  pieces.assign(found.begin(), found.end());
  return VEK_OK;
}

// Turns a failure to find the key into -1, so the face is still computed, but anew at each call.
vek_long FacePieceQuery::FaceKey(const shared_ptr<IVEKTopolFace>& face) {
  vek_long key = -1;
  if (KeyOfFace(parts_, face, key) != VEK_OK) key = -1;
  return key;
}

// Can return VEK_OK with `body` still null when the kernel gives no sheet, so callers test both.
vek_long FacePieceQuery::MakeFaceBody(const shared_ptr<IVEKTopolFace>& face, shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> sheet;
  const vek_long result = face->MakeFaceBody(sheet);
  if (result != VEK_OK) return result;
  if (sheet) body = CBody::Wrap(sheet, guid_utils::null_guid());
  return VEK_OK;
}

// Takes the inside as the face less what is left of it after subtracting the queries: of a face of
// area 10 with 4 covered, 6 is outside and 10 - 6 = 4 inside. On entry `outside` holds the whole
// face and `inside` is empty; `queries` is reused for the outside parts.
vek_long FacePieceQuery::SplitByQueries(const shared_ptr<IVEKBody>& faceBody, CBodyList& queries, CBodyList& outside,
                                        CBodyList& inside) {
  shared_ptr<IVEKBody> copy;
  if (faceBody->Copy(copy) != VEK_OK || !copy) return VEK_NOT_AVAILABLE;
  inside.push_back(copy);
  const auto registerBody = [this](const shared_ptr<IVEKBody>& body) { parts_.registry.Register(body); };
  bool failed = false;
  outside.Combine(eVEKBooleanSubtract, queries, failed, registerBody);
  // A failed subtraction leaves no outside part, which would pass the whole face off as inside.
  if (failed) return VEK_NOT_AVAILABLE;
  // Inside is the face less its outside part; with no outside part it is the whole face.
  if (outside.empty()) return VEK_OK;
  outside.CopyTo(queries);
  // A part missing from the copy would not be subtracted and would count as inside as well as
  // outside.
  if (queries.size() != outside.size()) return VEK_NOT_AVAILABLE;
  inside.Combine(eVEKBooleanSubtract, queries, failed, registerBody);
  return failed ? vek_long(VEK_NOT_AVAILABLE) : vek_long(VEK_OK);
}

vek_long FacePieceQuery::FillPieces(const CBodyList& parts, set_guid& ids) {
  const vek_long count = static_cast<vek_long>(parts_.records.Count());
  vek_long first = VEK_OK;
  for (const shared_ptr<IVEKBody>& part : parts) {
    if (!part) continue;
    // Noted before the queries run, so that after a failure the caller can still forget what this
    // part left in the cache.
    ids.insert(GuidOf(part));
    // Every record at once: a later call for another record then finds its pieces cached.
    for (vek_long g = 0; g < count; ++g) {
      vek_shared_array<shared_ptr<IVEKBody>> unused;
      const vek_long result = BodyPieceQuery(parts_).Run(part, g, unused);
      // Keeps the first failure but goes on with the remaining records and parts.
      if (first == VEK_OK) first = result;
    }
  }
  return first;
}

// The pieces follow the order of the GUIDs in the set, not the order in which the parts were made.
// A part with no entry, or with no list for record `g`, adds nothing and is no error.
std::vector<shared_ptr<IVEKBody>> FacePieceQuery::CollectPieces(const set_guid& ids, vek_long g) const {
  std::vector<shared_ptr<IVEKBody>> pieces;
  for (const GUID& id : ids) {
    const auto entry = parts_.caches.bodyPieces.find(id);
    if (entry == parts_.caches.bodyPieces.end() || entry->second.size() <= static_cast<std::size_t>(g)) continue;
    const shared_ptr<CBodyList>& list = entry->second[static_cast<std::size_t>(g)];
    if (list) pieces.insert(pieces.end(), list->begin(), list->end());
  }
  return pieces;
}

// Drops a part's pieces for all records at once, since one entry holds a list for each record.
void FacePieceQuery::ForgetPieces(const set_guid& ids) {
  for (const GUID& id : ids) parts_.caches.bodyPieces.erase(id);
}

}  // namespace vek
