#include "enumeration/face_database.h"

#include <algorithm>
#include <cmath>

#include "bodies/kernel_boolean.h"
#include "database/database_parts.h"
#include "enumeration/enumeration.h"
#include "object_model/boost_names.h"
#include "tessellation/box_helpers.h"
#include "vek/exports.h"

namespace vek {

namespace {

constexpr double kSameArea = 1.1920928955078125e-07;  // 2^-23: a piece face as large as the input face
constexpr double kCovered = 2.220446049250313e-16;    // 2^-52: what may remain of a covered face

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

  const double count = static_cast<double>(candidates.size());
  std::size_t k = 0;
  for (FaceCandidate& input : candidates) {
    input.contactArea = 0.0;
    events_.Progress(static_cast<vek_long>(static_cast<double>(k++) / (count / 100.0)));
    SearchOverlaps(*record, input, recordFaces, modelSize, setting);
  }
  record->hasFaceData = true;
  return static_cast<vek_long>(record->bodies.size());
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

void FaceDatabase::SearchOverlaps(CGeometryData& record, FaceCandidate& input, std::vector<FaceCandidate>& recordFaces,
                                  double modelSize, ToleranceSetting* setting) {
  bool sheetMade = false;
  shared_ptr<IVEKTopolBody> sheet;  // the input face alone, made once and copied for every Boolean
  for (std::size_t i = 0; i < recordFaces.size(); ++i) {
    FaceCandidate& recordFace = recordFaces[i];
    if (BoxesDisjoint(input.GetBox(), recordFace.GetBox())) continue;
    if (!VEK_Geometry::IsConfused(input.face, recordFace.face)) continue;
    if (!sheetMade) {
      sheetMade = true;
      if (input.face->MakeFaceBody(sheet) != VEK_OK) sheet.reset();
    }
    int option = 0;
    input.face->GetFaceTessellatorOption(option);
    if (!sheet) return;
    shared_ptr<IVEKTopolBody> target;
    if (sheet->Copy(target) != VEK_OK || !target) return;
    shared_ptr<IVEKTopolBody> tool;
    if (recordFace.face->MakeFaceBody(tool) != VEK_OK || !tool) continue;

    vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
    tools.resize(1);
    tools[0] = tool;
    vek_long error = 0;
    vek_shared_array<shared_ptr<IVEKTopolBody>> pieces;
    KernelBoolean(target, eVEKBooleanCommon, tools, error, pieces);
    if (pieces.empty()) {
      if (error != 0) {
        CVEKString text;
        text.Format(L"Error in Boolean operations! Error code = %ld\n", error);
        record.messageText += text;
        events_.Message(text);
      }
    } else {
      for (const shared_ptr<IVEKTopolBody>& piece : pieces)
        if (piece) EnterPiece(record, input, recordFace, static_cast<vek_long>(i), piece, option, modelSize, setting);
    }
    const double area = input.GetArea();
    if (area > 0.0 && area - input.contactArea < kCovered) return;  // the face is covered
  }
}

void FaceDatabase::EnterPiece(CGeometryData& record, FaceCandidate& input, FaceCandidate& recordFace,
                              vek_long faceIndex, const shared_ptr<IVEKTopolBody>& piece, int tessellatorOption,
                              double modelSize, ToleranceSetting* setting) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator(piece, modelSize);
  if (!tessellator) return;
  tessellator->SetTessellatorOption(true, tessellatorOption);
  tessellator->SetToleranceSetting(setting);
  tessellator->SetNormalOptions(true, false);
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  tessellator->TessellateBodies(vertices, normals);
  const vek_long triangles = static_cast<vek_long>(vertices.size() / 9);
  if (triangles == 0) return;

  const vek_long recordFaceNumber = record.firstFaceNumber + faceIndex;
  const shared_ptr<FaceRecord> pieceRecord(new FaceRecord);
  pieceRecord->attribute = input.geometryIndex;
  // Triangles the backing file did not take would be lost from the database: the enumeration stops.
  if (!parts_.faces.AppendTriangles(*pieceRecord, triangles, vertices.data(), normals.data())) throw eVEKStreamNotGood;
  pieceRecord->linkedFaceNumbers.push_back(recordFaceNumber);

  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (piece->GetFaces(faces) != VEK_OK || faces.empty()) return;
  for (const shared_ptr<IVEKTopolFace>& face : faces) {
    double area = 0.0;
    face->GetArea(area);
    input.contactArea += area;
    recordFace.contactArea += area;
    shared_ptr<IVEKBody> body = input.body;
    shared_ptr<IVEKTopolFace> enteredFace = input.face;
    if (!(std::fabs(area - input.GetArea()) < kSameArea)) {
      // Only part of the input face: the piece becomes a body of its own.
      body = VEK_Geometry::Instance(piece, guid_utils::null_guid());
      parts_.registry.Register(body);
      enteredFace = face;
    }
    const FaceEntry& covered = parts_.faces.Find(recordFaceNumber);
    const vek_long number = parts_.faces.Add(body, enteredFace, input.GetFaceKey(parts_), pieceRecord);
    if (covered.record) covered.record->linkedFaceNumbers.push_back(number);
  }
}

}  // namespace vek
