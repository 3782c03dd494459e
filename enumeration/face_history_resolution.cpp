/*
 * Turns the kernel's history of a union into verdicts on pairs of a record face and an input face.
 * The constructor first collects the union's input bodies, then reads each record face's origins
 * against them, so that order has to stay. Resolve only looks up what was read, matching by body
 * GUID and face position because the union was made of copies whose face pointers differ from the
 * candidates'. MakePart goes back to the kernel for the shared sheets. The CandidatePositions
 * object is held by reference and must outlive the resolution.
 */
#include "enumeration/face_history_resolution.h"

#include <set>

#include "vek/kernel_extensions.h"

namespace vek {

namespace {

// The positions of a kernel body's faces in its face list.
std::unordered_map<const IVEKTopolFace*, int> FacePositions(const shared_ptr<IVEKTopolBody>& body) {
  std::unordered_map<const IVEKTopolFace*, int> positions;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (!body || body->GetFaces(faces) != VEK_OK) return positions;
  // A null face is left out but still uses up its index: a list of A, null, B gives A position 0
  // and B position 2, with a map size of 2.
  for (std::size_t f = 0; f < faces.size(); ++f)
    if (faces[f]) positions.emplace(faces[f].get(), static_cast<int>(f));
  return positions;
}

shared_ptr<IVEKTopolBody> KernelBodyOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernelBody;
  if (!body || body->GetTopolBody(kernelBody) != VEK_OK) kernelBody.reset();
  return kernelBody;
}

}  // namespace

CandidatePositions::CandidatePositions(const std::list<FaceCandidate>& candidates) {
  std::set<const IVEKBody*> seen;
  for (const FaceCandidate& candidate : candidates) {
    // The list holds one candidate per face, so a body comes up many times; its faces are read at
    // the first one only.
    if (!seen.insert(candidate.body.get()).second) continue;
    const std::unordered_map<const IVEKTopolFace*, int> positions = FacePositions(KernelBodyOf(candidate.body));
    positions_.insert(positions.begin(), positions.end());
    const int count = static_cast<int>(positions.size());
    const auto known = faceCounts_.emplace(candidate.bodyId, count);
    // Bodies sharing a GUID keep its count while they agree: 6 and 6 stay 6. With 6 and 8 it
    // becomes -1, and a later 6 cannot bring it back because it differs from -1 too.
    if (!known.second && known.first->second != count) known.first->second = -1;
  }
}

int CandidatePositions::PositionOf(const IVEKTopolFace* face) const {
  const auto found = positions_.find(face);
  return found == positions_.end() ? -1 : found->second;
}

int CandidatePositions::FaceCountOf(const GUID& id) const {
  const auto found = faceCounts_.find(id);
  return found == faceCounts_.end() ? -1 : found->second;
}

FaceHistoryResolution::FaceHistoryResolution(const shared_ptr<CBodyList>& unionInputs,
                                             const std::vector<FaceCandidate>& recordFaces,
                                             const CandidatePositions& positions)
    : faces_(recordFaces.size()), positions_(positions) {
  // faces_ already has its full size here, with every entry not known, so Resolve can still be
  // called for any record face and answers kUnknown.
  if (!unionInputs) return;
  CollectInputs(*unionInputs, positions);
  for (std::size_t i = 0; i < recordFaces.size(); ++i) {
    faces_[i].body = KernelBodyOf(recordFaces[i].body);
    faces_[i].face = recordFaces[i].face;
    ReadOrigins(faces_[i]);
  }
}

void FaceHistoryResolution::CollectInputs(const CBodyList& unionInputs, const CandidatePositions& positions) {
  for (const shared_ptr<IVEKBody>& body : unionInputs) {
    const shared_ptr<IVEKTopolBody> kernelBody = KernelBodyOf(body);
    // The same kernel body listed twice is passed over before spoken_ is touched, so it does not
    // make its own GUID ambiguous.
    if (!kernelBody || inputs_.count(kernelBody.get()) != 0) continue;
    Input input{GuidOf(body), FacePositions(kernelBody)};
    // Positions name the same faces as the input bodies' own only where the face counts agree;
    // a GUID that several inputs carry is left to the search.
    const bool agrees = positions.FaceCountOf(input.id) == static_cast<int>(input.positions.size());
    const auto entry = spoken_.emplace(input.id, agrees ? 1 : 0);
    if (!entry.second) entry.first->second = 0;
    inputs_.emplace(kernelBody.get(), std::move(input));
  }
}

// entry.known is set only once the origins are complete. An early return may leave some origins
// behind, but Resolve tests known before it reads them.
void FaceHistoryResolution::ReadOrigins(RecordFace& entry) const {
  if (!entry.body || !entry.face) return;
  // A record body that is an input itself (the union of one body) came from nowhere else: each of
  // its faces came whole from itself.
  const auto self = inputs_.find(entry.body.get());
  if (self != inputs_.end()) {
    const auto position = self->second.positions.find(entry.face.get());
    if (position == self->second.positions.end()) return;
    entry.origins.push_back(Origin{self->second.id, position->second, entry.face, true, true});
    entry.known = true;
    return;
  }
  const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(entry.body);
  if (!history) return;
  bool known = false;
  vek_shared_array<shared_ptr<IVEKTopolFace>> origins;
  vek_shared_array<bool> whole;
  if (history->GetFaceOrigins(entry.face, known, origins, whole) != VEK_OK || !known) return;
  if (whole.size() != origins.size()) return;
  for (std::size_t o = 0; o < origins.size(); ++o) {
    shared_ptr<IVEKTopolBody> owner;
    if (!origins[o] || origins[o]->GetBody(owner) != VEK_OK) return;
    const auto input = inputs_.find(owner.get());
    if (input == inputs_.end()) continue;  // an input that is no input body's copy
    const auto position = input->second.positions.find(origins[o].get());
    // Giving up the whole entry matters here: with this origin merely dropped, the entry would
    // count as known and Resolve would call an overlapping pair kApart.
    if (position == input->second.positions.end()) return;
    bool entire = false;
    if (history->GetOriginEntire(entry.face, origins[o], entire) != VEK_OK) return;
    entry.origins.push_back(Origin{input->second.id, position->second, origins[o], whole[o], entire});
  }
  entry.known = true;
}

// kApart makes PlanPairs drop the pair without any search, so it is given only when the record
// face's origins, the input's GUID and the input face's position are all known. For an input face
// at position 3 of body G, an origin (G, 3) gives kOverlap, while origins (G, 5) alone give
// kApart.
HistoryVerdict FaceHistoryResolution::Resolve(std::size_t recordFace, const FaceCandidate& input) const {
  HistoryVerdict verdict;
  const RecordFace& entry = faces_[recordFace];
  if (!entry.known) return verdict;
  const auto spoken = spoken_.find(input.bodyId);
  if (spoken == spoken_.end() || spoken->second != 1) return verdict;
  const int position = positions_.PositionOf(input.face.get());
  if (position < 0) return verdict;
  verdict.kind = HistoryVerdict::kApart;
  for (const Origin& origin : entry.origins) {
    if (origin.position != position || !(origin.bodyId == input.bodyId)) continue;
    verdict.kind = HistoryVerdict::kOverlap;
    verdict.origin = origin.face;
    verdict.whole = origin.whole;
    verdict.entire = origin.entire;
  }
  return verdict;
}

std::vector<shared_ptr<IVEKTopolBody>> FaceHistoryResolution::MakePart(std::size_t recordFace,
                                                                       const HistoryVerdict& verdict) const {
  std::vector<shared_ptr<IVEKTopolBody>> parts;
  const RecordFace& entry = faces_[recordFace];
  if (verdict.kind != HistoryVerdict::kOverlap || !entry.face) return parts;
  // ReadOrigins names a face as its own origin when the record body is itself an input; the part
  // is then the whole face and no history is asked.
  if (verdict.origin == entry.face) {
    shared_ptr<IVEKTopolBody> part;  // a face of an input body, whole
    if (entry.face->MakeFaceBody(part) == VEK_OK && part) parts.push_back(part);
    return parts;
  }
  const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(entry.body);
  vek_shared_array<shared_ptr<IVEKTopolBody>> made;
  if (!history || history->MakeFacePart(entry.face, verdict.origin, made) != VEK_OK) return parts;
  for (const shared_ptr<IVEKTopolBody>& part : made) {
    // One missing sheet empties the result, since the remaining ones would pass for the complete
    // common part.
    if (!part) return std::vector<shared_ptr<IVEKTopolBody>>();
    parts.push_back(part);
  }
  return parts;
}

}  // namespace vek
