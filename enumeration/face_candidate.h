// A face of an input body or of a geometry record, with the values the overlap search asks for
// again and again cached on first use.
#pragma once

#include "object_model/boost_names.h"
#include "utils/box.h"
#include "vek/body.h"

namespace vek {
struct DatabaseParts;
}

struct FaceCandidate {
  FaceCandidate(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, const GUID& bodyId,
                vek_long geometryIndex)
      : body(body), face(face), bodyId(bodyId), geometryIndex(geometryIndex) {}

  // The face's area, asked from the kernel until it is not 0.
  double GetArea();
  // The face's box, asked from the kernel once.
  const vek::Box& GetBox();
  // The face's key in the database, asked until it is not 0.
  vek_long GetFaceKey(vek::DatabaseParts& parts);

  shared_ptr<IVEKBody> body;
  shared_ptr<IVEKTopolFace> face;
  double area = 0.0;
  double contactArea = 0.0;  // overlap pieces found in the current record
  vek::Box box;
  bool boxValid = false;
  GUID bodyId = guid_utils::null_guid();  // null for a face of a geometry record
  vek_long faceKey = 0;
  vek_long geometryIndex = -1;  // first record whose collection holds the body; -1 for record faces
};
