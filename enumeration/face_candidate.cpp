#include "enumeration/face_candidate.h"

#include "database/geometry_db.h"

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

vek_long FaceCandidate::GetFaceKey(CGeometryDB& db) {
  if (faceKey == 0 && face) db.GetFaceKeyOfFace(face, faceKey);
  return faceKey;
}
