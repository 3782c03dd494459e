#include "enumeration/face_candidate.h"

#include "database/database_parts.h"

double FaceCandidate::GetArea() {
  if (area == 0.0 && face) face->GetArea(area);
  return area;
}

const double* FaceCandidate::GetBox() {
  if (!boxValid) {
    boxValid = true;
    if (face) face->GetBox(box);
  }
  return box;
}

vek_long FaceCandidate::GetFaceKey(vek::DatabaseParts& parts) {
  if (faceKey == 0 && face) vek::KeyOfFace(parts, face, faceKey);
  return faceKey;
}
