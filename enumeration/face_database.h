// The face data of a new geometry record: its faces tessellated into the face table, and the
// pieces of the input faces that overlap them, entered under the input faces' keys and linked
// with the record faces they cover.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "enumeration/face_candidate.h"
#include "enumeration/face_history_resolution.h"
#include "enumeration/overlap_search.h"
#include "object_model/boost_names.h"

class CGeometryData;
struct ToleranceSetting;

namespace vek {

struct DatabaseParts;
class EnumerationEvents;

class FaceDatabase {
 public:
  // `unions` names the bodies each record's union was made of, where the kernel's history of that
  // union may resolve overlaps; without it every overlap is searched for.
  FaceDatabase(DatabaseParts& parts, EnumerationEvents& events, const RecordUnions* unions = nullptr)
      : parts_(parts), events_(events), unions_(unions) {}

  // Builds the face data of record `index` and returns the number of its bodies. `candidates` are
  // the faces of the input bodies; their caches and contact areas are updated.
  vek_long InitGeometry(vek_long index, const double& modelSize, std::list<FaceCandidate>& candidates,
                        ToleranceSetting* setting);

 private:
  // Enters every tessellated face of the record's bodies; returns them as candidates in face-number order.
  std::vector<FaceCandidate> EnterRecordFaces(CGeometryData& record, double modelSize, ToleranceSetting* setting);
  // Searches every input face for its overlaps with the record faces and enters them.
  void SearchAndEnter(vek_long index, CGeometryData& record, std::list<FaceCandidate>& candidates,
                      std::vector<FaceCandidate>& recordFaces, const FaceHistoryResolution& history,
                      const OverlapContext& context);
  // What the search of one input face will try, and what it found.
  struct PlannedSearch {
    std::vector<PlannedPair> pairs;
    int tessellatorOption = 0;
    std::vector<PairOutcome> outcomes;
  };
  // Readies the search of one input face on the calling thread: everything of the kernel that the
  // search shares with others is asked here.
  void PlanSearch(FaceCandidate& input, const std::vector<std::size_t>& near, std::vector<FaceCandidate>& recordFaces,
                  const FaceHistoryResolution& history, PlannedSearch& search);
  // The areas of the input faces of planned searches that have pairs (a search reads its own).
  void MeasureAreas(const std::vector<PlannedSearch>& searches, const std::vector<FaceCandidate*>& inputs,
                    std::size_t first);
  // The record faces to try an input face on, out of those whose boxes are `near` its own: where
  // the history tells of an overlap, or where it cannot tell and the faces lie on one surface.
  std::vector<PlannedPair> PlanPairs(FaceCandidate& input, const std::vector<std::size_t>& near,
                                     std::vector<FaceCandidate>& recordFaces, const FaceHistoryResolution& history);
  // Enters what the search of one input face found, in its order; record `index` becomes suspect
  // where the kernel doubts a common part it found.
  void EnterOutcomes(vek_long index, CGeometryData& record, FaceCandidate& input,
                     std::vector<FaceCandidate>& recordFaces, std::vector<PairOutcome>& outcomes);
  // Enters one overlap piece of `input` on record face `faceIndex`.
  void EnterPiece(CGeometryData& record, FaceCandidate& input, FaceCandidate& recordFace, vek_long faceIndex,
                  OverlapPiece& piece);

  DatabaseParts& parts_;
  EnumerationEvents& events_;
  const RecordUnions* unions_;
  std::unique_ptr<CandidatePositions> positions_;  // of the candidates, made on first need
};

}  // namespace vek
