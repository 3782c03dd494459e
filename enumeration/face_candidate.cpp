/*
 * Fetches a face's values on first request and keeps them; area and key use 0 as "not yet known",
 * while the box has a flag.
 */
#include "enumeration/face_candidate.h"

#include "bodies/body_geometry.h"
#include "database/database_parts.h"

double FaceCandidate::GetArea() {
  if (area == 0.0 && face) face->GetArea(area);
  return area;
}

const vek::Box& FaceCandidate::GetBox() {
  if (!boxValid) {
    boxValid = true;
    if (face) vek::GetKernelBox(*face, box);
  }
  return box;
}

vek_long FaceCandidate::GetFaceKey(vek::DatabaseParts& parts) {
  if (faceKey == 0 && face) vek::KeyOfFace(parts, face, faceKey);
  return faceKey;
}
