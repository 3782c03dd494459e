// The overlap pieces of one input face on the faces of a geometry record, computed apart from the
// face table: kernel work only, so that several input faces can be searched side by side. The
// face database enters what one search found afterwards, in the order of the input faces.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "enumeration/face_candidate.h"
#include "enumeration/face_history_resolution.h"
#include "object_model/boost_names.h"

struct ToleranceSetting;

namespace vek {

// A record face to try an input face on, in record-face order, with what the history said.
struct PlannedPair {
  std::size_t recordFace;
  HistoryVerdict verdict;
};

// One overlap piece with its triangles and the areas of its faces.
struct OverlapPiece {
  shared_ptr<IVEKTopolBody> body;
  bool isRecordFace = false;  // the whole record face: its triangles serve, none are made
  bool isInputFace = false;   // known to be the whole input face, whatever its faces' areas say
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  std::vector<std::pair<shared_ptr<IVEKTopolFace>, double>> faces;  // empty when they cannot be read
};

// What trying the input face on one record face gave.
struct PairOutcome {
  std::size_t recordFace = 0;
  vek_long booleanError = 0;  // of a Boolean that gave no piece
  bool suspect = false;       // the kernel doubts the Boolean that gave the pieces
  std::vector<OverlapPiece> pieces;
};

// What the search shares between input faces; all of it is only read.
struct OverlapContext {
  const std::vector<FaceCandidate>& recordFaces;
  const FaceHistoryResolution& history;
  double modelSize;
  ToleranceSetting* setting;
};

// Searches the planned record faces for the pieces of `input`, until they cover it. Adds the
// pieces' areas to input.contactArea; its area and box must be known already.
std::vector<PairOutcome> SearchOverlaps(FaceCandidate& input, int tessellatorOption,
                                        const std::vector<PlannedPair>& pairs, const OverlapContext& context);

}  // namespace vek
