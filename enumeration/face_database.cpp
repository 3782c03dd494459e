#include "enumeration/face_database.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "database/database_parts.h"
#include "enumeration/candidate_pairs.h"
#include "enumeration/enumeration.h"
#include "enumeration/face_confusion.h"
#include "enumeration/side_by_side.h"
#include "object_model/boost_names.h"
#include "utils/tolerances.h"
#include "vek/exports.h"

namespace vek {

namespace {

// Input faces searched side by side before what they found is entered.
constexpr std::size_t kChunk = 1024;

// A tessellator of one body at the model's size; null when none can be had.
shared_ptr<IVEKBodyTesselator> NewTessellator(const shared_ptr<IVEKTopolBody>& body, double modelSize) {
  shared_ptr<IVEKBodyTesselator> tessellator;
  if (VEKTesselatorUtils::GetBodyTesselator(tessellator) != VEK_OK || !tessellator) return tessellator;
  tessellator->AddBody(body);
  tessellator->SetTolerance(modelSize);
  return tessellator;
}

}  // namespace

vek_long FaceDatabase::InitGeometry(vek_long index, const double& modelSize, std::list<FaceCandidate>& candidates,
                                    ToleranceSetting* setting) {
  const shared_ptr<CGeometryData> record = parts_.records.All()[static_cast<std::size_t>(index)];
  // Before anything that may throw: a discard of this record erases the faces from here on.
  record->firstFaceNumber = static_cast<vek_long>(parts_.faces.Size());
  events_.FaceDataStarted(index);
  record->messageText.Format(L"\nCFacesDB3::InitGeometry(%d)\n", index);
  events_.Message(record->messageText);

  std::vector<FaceCandidate> recordFaces = EnterRecordFaces(*record, modelSize, setting);
  if (!positions_) positions_.reset(new CandidatePositions(candidates));
  shared_ptr<CBodyList> unionInputs;
  if (unions_ != nullptr) {
    const auto found = unions_->find(index);
    if (found != unions_->end()) unionInputs = found->second;
  }
  const FaceHistoryResolution history(unionInputs, recordFaces, *positions_);
  const OverlapContext context{recordFaces, history, modelSize, setting};

  SearchAndEnter(index, *record, candidates, recordFaces, history, context);
  record->hasFaceData = true;
  return static_cast<vek_long>(record->bodies.size());
}

void FaceDatabase::SearchAndEnter(vek_long index, CGeometryData& record, std::list<FaceCandidate>& candidates,
                                  std::vector<FaceCandidate>& recordFaces, const FaceHistoryResolution& history,
                                  const OverlapContext& context) {
  std::vector<FaceCandidate*> inputs;
  std::vector<const Box*> inputBoxes, recordBoxes;
  for (FaceCandidate& input : candidates) {
    inputs.push_back(&input);
    inputBoxes.push_back(&input.GetBox());
  }
  for (FaceCandidate& recordFace : recordFaces) recordBoxes.push_back(&recordFace.GetBox());
  const std::vector<std::vector<std::size_t>> boxPairs = CandidatePairs(inputBoxes, recordBoxes);

  // In chunks: the searches of a chunk's input faces run side by side, and what each found is
  // entered, with its progress value, in the input faces' order as soon as the searches before it
  // are done, so that the face table is the same with any thread count and progress keeps pace.
  const double count = static_cast<double>(inputs.size());
  for (std::size_t first = 0; first < inputs.size(); first += kChunk) {
    const std::size_t end = std::min(inputs.size(), first + kChunk);
    std::vector<PlannedSearch> searches(end - first);
    for (std::size_t k = first; k < end; ++k)
      PlanSearch(*inputs[k], boxPairs[k], recordFaces, history, searches[k - first]);
    MeasureAreas(searches, inputs, first);
    RunInOrderAsDone(
        searches.size(),
        [&](std::size_t s) {
          PlannedSearch& search = searches[s];
          if (!search.pairs.empty())
            search.outcomes = SearchOverlaps(*inputs[first + s], search.tessellatorOption, search.pairs, context);
        },
        [&](std::size_t s) {
          const std::size_t k = first + s;
          events_.Progress(static_cast<vek_long>(static_cast<double>(k) / (count / 100.0)));
          EnterOutcomes(index, record, *inputs[k], recordFaces, searches[s].outcomes);
          searches[s].outcomes.clear();  // entered: its triangles are in the backing file
        });
  }
}

std::vector<FaceCandidate> FaceDatabase::EnterRecordFaces(CGeometryData& record, double modelSize,
                                                          ToleranceSetting* setting) {
  std::vector<FaceCandidate> faces;
  for (const shared_ptr<IVEKBody>& body : record.bodies) {
    shared_ptr<IVEKTopolBody> kernelBody;
    if (!body || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) continue;
    const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator(kernelBody, modelSize);
    if (!tessellator) continue;
    tessellator->SetToleranceSetting(setting);
    tessellator->SetNormalOptions(true, false);
    int faceCount = 0;
    double chordTolerance = 0.0;
    tessellator->TessellateFaces(kernelBody, faceCount, chordTolerance);
    if (faceCount <= 0) continue;
    record.faceNumbers.reserve(record.faceNumbers.size() + static_cast<std::size_t>(faceCount));
    record.maxDeviation = std::max(record.maxDeviation, chordTolerance);

    for (int f = 1; f <= faceCount; ++f) {
      vek_shared_array<float> vertices;
      vek_shared_array<float> normals;
      shared_ptr<IVEKTopolFace> face;
      tessellator->GetFaceTriangles(kernelBody, f, vertices, normals, face);
      const vek_long triangles = static_cast<vek_long>(vertices.size() / 9);
      if (triangles == 0 || !face) continue;
      const shared_ptr<FaceRecord> faceRecord(new FaceRecord);
      if (!parts_.faces.AppendTriangles(*faceRecord, triangles, vertices.data(), normals.data()))
        throw eVEKStreamNotGood;
      record.faceNumbers.push_back(parts_.faces.Add(body, face, 0, faceRecord));
      faces.emplace_back(body, face, guid_utils::null_guid(), -1);
    }
  }
  return faces;
}

void FaceDatabase::PlanSearch(FaceCandidate& input, const std::vector<std::size_t>& near,
                              std::vector<FaceCandidate>& recordFaces, const FaceHistoryResolution& history,
                              PlannedSearch& search) {
  input.contactArea = 0.0;
  search.pairs = PlanPairs(input, near, recordFaces, history);
  if (search.pairs.empty()) return;
  input.face->GetFaceTessellatorOption(search.tessellatorOption);
}

void FaceDatabase::MeasureAreas(const std::vector<PlannedSearch>& searches, const std::vector<FaceCandidate*>& inputs,
                                std::size_t first) {
  // Side by side, each kernel face once (a face may be listed twice and keeps its area), so that
  // the searches only read the areas.
  std::vector<FaceCandidate*> measured;
  std::set<const IVEKTopolFace*> seen;
  for (std::size_t s = 0; s < searches.size(); ++s)
    if (!searches[s].pairs.empty() && seen.insert(inputs[first + s]->face.get()).second)
      measured.push_back(inputs[first + s]);
  RunSideBySide(measured.size(), [&](std::size_t m) { measured[m]->GetArea(); });
  for (std::size_t s = 0; s < searches.size(); ++s)
    if (!searches[s].pairs.empty()) inputs[first + s]->GetArea();
}

std::vector<PlannedPair> FaceDatabase::PlanPairs(FaceCandidate& input, const std::vector<std::size_t>& near,
                                                 std::vector<FaceCandidate>& recordFaces,
                                                 const FaceHistoryResolution& history) {
  std::vector<PlannedPair> pairs;
  for (const std::size_t i : near) {
    FaceCandidate& recordFace = recordFaces[i];
    const HistoryVerdict verdict = history.Resolve(i, input);
    if (verdict.kind == HistoryVerdict::kApart) continue;
    if (verdict.kind == HistoryVerdict::kUnknown && !vek::IsConfused(input.face, recordFace.face)) continue;
    pairs.push_back(PlannedPair{i, verdict});
  }
  return pairs;
}

void FaceDatabase::EnterOutcomes(vek_long index, CGeometryData& record, FaceCandidate& input,
                                 std::vector<FaceCandidate>& recordFaces, std::vector<PairOutcome>& outcomes) {
  for (PairOutcome& outcome : outcomes) {
    if (outcome.suspect && !record.suspect) {
      record.suspect = true;
      CVEKString text;
      text.Format(
          L"Record %d may be wrong: a Boolean of the kernel gave a common part of two faces that cannot be right\n",
          index);
      record.messageText += text;
      events_.Message(text);
    }
    if (outcome.pieces.empty() && outcome.booleanError != 0) {
      CVEKString text;
      text.Format(L"Error in Boolean operations! Error code = %ld\n", outcome.booleanError);
      record.messageText += text;
      events_.Message(text);
    }
    for (OverlapPiece& piece : outcome.pieces)
      EnterPiece(record, input, recordFaces[outcome.recordFace], static_cast<vek_long>(outcome.recordFace), piece);
  }
}

void FaceDatabase::EnterPiece(CGeometryData& record, FaceCandidate& input, FaceCandidate& recordFace,
                              vek_long faceIndex, OverlapPiece& piece) {
  const vek_long recordFaceNumber = record.firstFaceNumber + faceIndex;
  const FaceEntry& covered = parts_.faces.Find(recordFaceNumber);
  const shared_ptr<FaceRecord> pieceRecord(new FaceRecord);
  pieceRecord->attribute = input.geometryIndex;
  if (piece.isRecordFace && covered.record) {
    parts_.faces.ShareTriangles(*pieceRecord, *covered.record);
  } else {
    const vek_long triangles = static_cast<vek_long>(piece.vertices.size() / 9);
    // Triangles the backing file did not take would be lost from the database: the enumeration stops.
    if (!parts_.faces.AppendTriangles(*pieceRecord, triangles, piece.vertices.data(), piece.normals.data()))
      throw eVEKStreamNotGood;
  }
  pieceRecord->linkedFaceNumbers.push_back(recordFaceNumber);

  for (const auto& pieceFace : piece.faces) {
    const double area = pieceFace.second;
    recordFace.contactArea += area;
    shared_ptr<IVEKBody> body = input.body;
    shared_ptr<IVEKTopolFace> enteredFace = input.face;
    // The history knows a piece to be the whole input face where the piece's area may miss the
    // input face's by more than their equality allows (a Boolean's pieces go by area alone).
    const bool wholeInput = piece.isInputFace && piece.faces.size() == 1;
    if (!wholeInput && !(std::fabs(area - input.GetArea()) < kGeometryTolerance)) {
      // Only part of the input face: the piece becomes a body of its own.
      body = CBody::Wrap(piece.body, guid_utils::null_guid());
      parts_.registry.Register(body);
      enteredFace = pieceFace.first;
    }
    const vek_long number = parts_.faces.Add(body, enteredFace, input.GetFaceKey(parts_), pieceRecord);
    if (covered.record) covered.record->linkedFaceNumbers.push_back(number);
  }
}

}  // namespace vek
