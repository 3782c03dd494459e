#include "database/body_pieces.h"

#include "bodies/body_geometry.h"
#include "database/database_parts.h"
#include "database/geometry_collection.h"
#include "object_model/boost_names.h"
#include "utils/tolerances.h"
#include "vek/body_object.h"
#include "vek/utils.h"

namespace vek {

namespace {

shared_ptr<IVEKBody> CopyOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKBody> copy;
  if (!body || body->Copy(copy) != VEK_OK) copy.reset();
  return copy;
}

// A body of the same shape under a GUID of its own, as a Boolean's result has; null when the body
// has no kernel body or the kernel cannot copy it.
shared_ptr<IVEKBody> PieceLike(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernelBody, twin;
  if (!body || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody || kernelBody->Copy(twin) != VEK_OK || !twin)
    return shared_ptr<IVEKBody>();
  return CBody::Wrap(twin, guid_utils::CreateUUID());
}

Box BoxOf(const shared_ptr<IVEKBody>& body) {
  Box box;
  GetBodyBox(body, box);
  return box;
}

vek_long BlockOf(const Box& box, const GUID& id, shared_ptr<IVEKBody>& block) {
  const vek_long made = MakeBoxBody(box, block, id);
  if (made != VEK_OK) return made;
  return block ? vek_long(VEK_OK) : vek_long(VEK_NOT_AVAILABLE);
}

}  // namespace

const GUID& DomainBodyId() {
  static const GUID id = guid_utils::BuildGUIDFromString(L"2C26C088-2466-4bfb-8E7D-DD7BAB0F7BE3");
  return id;
}

vek_long BodyPieceQuery::Run(const shared_ptr<IVEKBody>& body, vek_long g,
                             vek_shared_array<shared_ptr<IVEKBody>>& pieces) {
  const vek_long count = static_cast<vek_long>(parts_.records.Count());
  if (g < 0 || g > count) return VEK_INVALID_ARGUMENT;
  if (g == count) {
    pieces.resize(0);
    return VEK_OK;
  }
  GUID key = DomainBodyId();
  if (body) body->GetGUID(key);
  const vek_long introducedAt = body ? parts_.records.IndexOfBody(key) : -1;

  BodyPiecesMap& cache = parts_.caches.bodyPieces;
  auto found = cache.find(key);
  if (found == cache.end()) {
    found = cache.emplace(key, std::vector<Element>(static_cast<std::size_t>(count))).first;
    // A body that a record introduced has pieces at that record only.
    if (introducedAt != -1)
      for (vek_long i = 0; i < count; ++i)
        if (i != introducedAt) found->second[static_cast<std::size_t>(i)].reset(new CBodyList);
  }
  std::vector<Element>& entry = found->second;
  if (entry.size() < static_cast<std::size_t>(count)) entry.resize(static_cast<std::size_t>(count));

  Element& element = entry[static_cast<std::size_t>(g)];
  if (!element) {
    const vek_long result = Compute(body, g, introducedAt, entry);
    if (result != VEK_OK) return result;
  }
  pieces.assign(element->begin(), element->end());
  return VEK_OK;
}

vek_long BodyPieceQuery::Compute(const shared_ptr<IVEKBody>& body, vek_long g, vek_long introducedAt,
                                 std::vector<Element>& entry) {
  shared_ptr<IVEKBody> b = body;
  if (!b) {
    const vek_long made = BlockOf(parts_.model.box, DomainBodyId(), b);
    if (made != VEK_OK) return made;
  } else {
    // Without its kernel body (a deferred body whose bytes cannot be read) the body has no box or
    // measure to work from: its pieces are unknown, not none, so nothing is cached.
    shared_ptr<IVEKTopolBody> kernelBody;
    const vek_long loaded = b->GetTopolBody(kernelBody);
    if (loaded != VEK_OK) return loaded;
    if (!kernelBody) return VEK_NOT_AVAILABLE;
  }
  const double measure = GetBodyVolume(b);
  const bool solid = IsBodyKindOne(b);
  const vek_long prepared = PrepareGeometryCollection(parts_, g);
  if (prepared != VEK_OK) return prepared;

  const CGeometryData& record = parts_.records.At(static_cast<std::size_t>(g));
  const Element pieces(new CBodyList);
  bool failed = false;
  const bool remainder = g == 0 && record.collectionIsRemainder;
  if (remainder && !body && KeepLikePieces(record.collection, *pieces)) {
    // The domain block's common part with each remainder body is that body.
  } else if (remainder && body && solid && introducedAt == 0) {
    // A body of the union has no common part with the remainder: its part of the domain box
    // stands for it.
    failed = true;
  } else if (g != 0 || solid) {
    OverlapPieces(b, record, *pieces, failed);
    if (g == introducedAt && pieces->empty()) failed = true;
  } else {
    RemainderPieces(b, record, *pieces, failed);
  }
  if (failed) {
    // Whatever the Booleans could not tell, the body's part inside the domain box stands for it.
    const vek_long kept = PartInDomain(b, *pieces);
    if (kept != VEK_OK) return kept;
  }
  entry[static_cast<std::size_t>(g)] = pieces;
  AccountForMeasure(measure, g, entry);
  return VEK_OK;
}

void BodyPieceQuery::OverlapPieces(const shared_ptr<IVEKBody>& body, const CGeometryData& record, CBodyList& pieces,
                                   bool& failed) {
  const Box bodyBox = BoxOf(body);
  for (const shared_ptr<IVEKBody>& other : record.collection) {
    if (!other) continue;
    if (bodyBox.Disjoint(BoxOf(other))) continue;
    CBodyList tools(1, CopyOf(other));
    bool thisFailed = false;
    CombineCopy(body, eVEKBooleanCommon, tools, pieces, thisFailed);
    // Any failed common part calls for the fallback, not only the last one.
    failed = failed || thisFailed;
  }
}

void BodyPieceQuery::RemainderPieces(const shared_ptr<IVEKBody>& body, const CGeometryData& record, CBodyList& pieces,
                                     bool& failed) {
  if (BoxOf(body).Disjoint(record.bodies.GetBox())) {
    // Registered like every other piece, so that a saved database keeps it with the cache.
    parts_.registry.Register(body);
    pieces.push_back(body);
    return;
  }
  CBodyList tools;
  record.bodies.CopyTo(tools);
  const std::size_t before = pieces.size();
  CombineCopy(body, eVEKBooleanSubtract, tools, pieces, failed);
  if (pieces.size() != before || !failed || record.collection.empty()) return;
  record.collection.CopyTo(tools);
  CombineCopy(body, eVEKBooleanCommon, tools, pieces, failed);
}

vek_long BodyPieceQuery::PartInDomain(const shared_ptr<IVEKBody>& body, CBodyList& pieces) {
  if (parts_.model.box.Contains(BoxOf(body)) && KeepLikePieces(CBodyList(1, body), pieces)) return VEK_OK;
  shared_ptr<IVEKBody> block;
  const vek_long made = BlockOf(parts_.model.box, guid_utils::null_guid(), block);
  if (made != VEK_OK) return made;
  CBodyList tools(1, block);
  bool failed = false;
  CombineCopy(body, eVEKBooleanCommon, tools, pieces, failed);
  return VEK_OK;
}

bool BodyPieceQuery::KeepLikePieces(const CBodyList& bodies, CBodyList& pieces) {
  CBodyList kept;
  for (const shared_ptr<IVEKBody>& body : bodies) {
    if (!body) continue;
    const shared_ptr<IVEKBody> piece = PieceLike(body);
    if (!piece) return false;
    kept.push_back(piece);
  }
  for (const shared_ptr<IVEKBody>& piece : kept) parts_.registry.Register(piece);
  pieces.splice(pieces.end(), kept);
  return true;
}

void BodyPieceQuery::AccountForMeasure(double measure, vek_long g, std::vector<Element>& entry) const {
  double left = measure;
  for (std::size_t i = 0; i <= static_cast<std::size_t>(g); ++i)
    if (entry[i])
      for (const shared_ptr<IVEKBody>& piece : *entry[i]) left -= GetBodyVolume(piece);
  if (!(left < kUsedUpRemainder)) return;
  for (std::size_t i = static_cast<std::size_t>(g) + 1; i < entry.size(); ++i)
    if (!entry[i]) entry[i].reset(new CBodyList);
}

void BodyPieceQuery::CombineCopy(const shared_ptr<IVEKBody>& body, vek_long operation, CBodyList& tools,
                                 CBodyList& pieces, bool& failed) {
  CBodyList part(1, CopyOf(body));
  part.Combine(operation, tools, failed,
               [this](const shared_ptr<IVEKBody>& piece) { parts_.registry.Register(piece); });
  // What a failed Combine leaves (a target whose tools were lost, say) is no piece.
  if (!failed) pieces.splice(pieces.end(), part);
}

}  // namespace vek
