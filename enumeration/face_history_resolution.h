// What the history of a record's union tells about the overlaps of the input faces with the
// record's faces. For an input body that went into the union, the history names exactly the record
// faces that share area with each of its faces, and makes the shared part without a Boolean; for
// every other pair the overlap search has to find out for itself.
#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

#include "bodies/body_list.h"
#include "enumeration/face_candidate.h"
#include "object_model/boost_names.h"

namespace vek {

// The bodies each record's union was made of, by record index: the steps' copies of the input
// bodies, which keep their GUIDs and stay alive (the history holds its inputs weakly).
using RecordUnions = std::map<vek_long, shared_ptr<CBodyList>>;

// Where each input face lies in its body's face list, and how many faces each input body has.
class CandidatePositions {
 public:
  explicit CandidatePositions(const std::list<FaceCandidate>& candidates);
  // The position of a candidate's face in its body; -1 when unknown.
  int PositionOf(const IVEKTopolFace* face) const;
  // The number of faces of the body with this GUID; -1 when unknown or when bodies of that GUID
  // disagree.
  int FaceCountOf(const GUID& id) const;

 private:
  std::unordered_map<const IVEKTopolFace*, int> positions_;
  std::map<GUID, int, guid_utils::compare> faceCounts_;
};

// What the history says about one input face on one record face.
struct HistoryVerdict {
  enum Kind { kUnknown, kApart, kOverlap };
  Kind kind = kUnknown;
  shared_ptr<IVEKTopolFace> origin;  // the union's input face the overlap came from
  bool whole = false;                // the whole record face lies in the input face
  bool entire = false;               // the whole input face lies in the record face
};

class FaceHistoryResolution {
 public:
  // Without `unionInputs` (a record not made by one union) the history speaks for no pair.
  FaceHistoryResolution(const shared_ptr<CBodyList>& unionInputs, const std::vector<FaceCandidate>& recordFaces,
                        const CandidatePositions& positions);

  HistoryVerdict Resolve(std::size_t recordFace, const FaceCandidate& input) const;
  // The part of a record face that came from an overlap's origin, as the common part of the two
  // faces gives it: one sheet for each connected piece; empty when the kernel cannot make it.
  std::vector<shared_ptr<IVEKTopolBody>> MakePart(std::size_t recordFace, const HistoryVerdict& verdict) const;

 private:
  struct Origin {
    GUID bodyId;
    int position;
    shared_ptr<IVEKTopolFace> face;
    bool whole;
    bool entire;
  };
  struct RecordFace {
    bool known = false;
    std::vector<Origin> origins;
    shared_ptr<IVEKTopolBody> body;  // the record body that answers for the face
    shared_ptr<IVEKTopolFace> face;
  };
  // An input of the union: its GUID and the positions of its faces.
  struct Input {
    GUID id;
    std::unordered_map<const IVEKTopolFace*, int> positions;
  };

  void CollectInputs(const CBodyList& unionInputs, const CandidatePositions& positions);
  void ReadOrigins(RecordFace& entry) const;

  std::unordered_map<const IVEKTopolBody*, Input> inputs_;
  std::map<GUID, int, guid_utils::compare> spoken_;  // GUIDs the history speaks for: 1; ambiguous: 0
  std::vector<RecordFace> faces_;
  const CandidatePositions& positions_;
};

}  // namespace vek
