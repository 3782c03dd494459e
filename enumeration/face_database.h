// The face data of a new geometry record: its faces tessellated into the face table, and the
// pieces of the input faces that overlap them, entered under the input faces' keys and linked
// with the record faces they cover.
#pragma once

#include <list>
#include <vector>

#include "enumeration/face_candidate.h"
#include "object_model/boost_names.h"

class CGeometryData;
struct ToleranceSetting;

namespace vek {

struct DatabaseParts;
class EnumerationEvents;

class FaceDatabase {
 public:
  FaceDatabase(DatabaseParts& parts, EnumerationEvents& events) : parts_(parts), events_(events) {}

  // Builds the face data of record `index` and returns the number of its bodies. `candidates` are
  // the faces of the input bodies; their caches and contact areas are updated.
  vek_long InitGeometry(vek_long index, const double& modelSize, std::list<FaceCandidate>& candidates,
                        ToleranceSetting* setting);

 private:
  // Enters every tessellated face of the record's bodies; returns them as candidates in face-number order.
  std::vector<FaceCandidate> EnterRecordFaces(CGeometryData& record, double modelSize, ToleranceSetting* setting);
  // Looks for the parts of the record's faces that overlap one input face.
  void SearchOverlaps(CGeometryData& record, FaceCandidate& input, std::vector<FaceCandidate>& recordFaces,
                      double modelSize, ToleranceSetting* setting);
  // Enters one overlap piece of `input` on record face `faceIndex`.
  void EnterPiece(CGeometryData& record, FaceCandidate& input, FaceCandidate& recordFace, vek_long faceIndex,
                  const shared_ptr<IVEKTopolBody>& piece, int tessellatorOption, double modelSize,
                  ToleranceSetting* setting);

  DatabaseParts& parts_;
  EnumerationEvents& events_;
};

}  // namespace vek
