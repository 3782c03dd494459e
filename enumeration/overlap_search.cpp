#include "enumeration/overlap_search.h"

#include "bodies/kernel_boolean.h"
#include "utils/tolerances.h"
#include "vek/exports.h"
#include "vek/kernel_extensions.h"

namespace vek {

namespace {

// The areas of the piece's faces.
void ReadFaces(const shared_ptr<IVEKTopolBody>& body, OverlapPiece& piece) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (body->GetFaces(faces) != VEK_OK) return;
  for (const shared_ptr<IVEKTopolFace>& face : faces) {
    double area = 0.0;
    face->GetArea(area);
    piece.faces.emplace_back(face, area);
  }
}

// The piece with its triangles and face areas; false when it has no whole triangle.
bool DescribePiece(const shared_ptr<IVEKTopolBody>& body, int tessellatorOption, const OverlapContext& context,
                   OverlapPiece& piece) {
  piece.body = body;
  if (piece.isRecordFace) {
    ReadFaces(body, piece);
    return true;
  }
  shared_ptr<IVEKBodyTesselator> tessellator;
  if (VEKTesselatorUtils::GetBodyTesselator(tessellator) != VEK_OK || !tessellator) return false;
  tessellator->AddBody(body);
  tessellator->SetTolerance(context.modelSize);
  tessellator->SetTessellatorOption(true, tessellatorOption);
  tessellator->SetToleranceSetting(context.setting);
  tessellator->SetNormalOptions(true, false);
  tessellator->TessellateBodies(piece.vertices, piece.normals);
  if (piece.vertices.size() / 9 == 0) return false;
  ReadFaces(body, piece);
  return true;
}

// The input face alone as a sheet, made on first need and copied for every Boolean.
class InputSheet {
 public:
  explicit InputSheet(const shared_ptr<IVEKTopolFace>& face) : face_(face) {}
  // A fresh copy; null when the sheet or its copy cannot be made, which ends the search.
  shared_ptr<IVEKTopolBody> Copy() {
    if (!made_) {
      made_ = true;
      if (face_->MakeFaceBody(sheet_) != VEK_OK) sheet_.reset();
    }
    shared_ptr<IVEKTopolBody> copy;
    if (!sheet_ || sheet_->Copy(copy) != VEK_OK) copy.reset();
    return copy;
  }

 private:
  shared_ptr<IVEKTopolFace> face_;
  bool made_ = false;
  shared_ptr<IVEKTopolBody> sheet_;
};

enum class Next { kGoOn, kSkip, kStop };

// The common part of the input face and a record face by a Boolean of their sheets.
Next CommonPart(InputSheet& sheet, const FaceCandidate& recordFace, PairOutcome& outcome,
                vek_shared_array<shared_ptr<IVEKTopolBody>>& pieces) {
  const shared_ptr<IVEKTopolBody> target = sheet.Copy();
  if (!target) return Next::kStop;
  shared_ptr<IVEKTopolBody> tool;
  if (recordFace.face->MakeFaceBody(tool) != VEK_OK || !tool) return Next::kSkip;
  vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
  tools.resize(1);
  tools[0] = tool;
  KernelBoolean(target, eVEKBooleanCommon, tools, outcome.booleanError, pieces);
  for (const shared_ptr<IVEKTopolBody>& piece : pieces) {
    const shared_ptr<IVEKTopolBooleanCheck> check = VEKKernelExtension<IVEKTopolBooleanCheck>(piece);
    bool suspect = false;
    if (check && check->GetSuspect(suspect) == VEK_OK && suspect) outcome.suspect = true;
  }
  return Next::kGoOn;
}

}  // namespace

std::vector<PairOutcome> SearchOverlaps(FaceCandidate& input, int tessellatorOption,
                                        const std::vector<PlannedPair>& pairs, const OverlapContext& context) {
  std::vector<PairOutcome> outcomes;
  InputSheet sheet(input.face);
  for (const PlannedPair& pair : pairs) {
    PairOutcome outcome;
    outcome.recordFace = pair.recordFace;
    vek_shared_array<shared_ptr<IVEKTopolBody>> pieces;
    // Where the history knows the overlap it makes the piece; else (or when it cannot) a Boolean.
    bool isRecordFace = false, isInputFace = false;
    const std::vector<shared_ptr<IVEKTopolBody>> parts = context.history.MakePart(pair.recordFace, pair.verdict);
    if (!parts.empty()) {
      pieces.assign(parts.begin(), parts.end());
      isRecordFace = pair.verdict.whole && parts.size() == 1;
      isInputFace = pair.verdict.entire && parts.size() == 1;
    } else {
      const Next next = CommonPart(sheet, context.recordFaces[pair.recordFace], outcome, pieces);
      if (next == Next::kStop) break;
      if (next == Next::kSkip) continue;
    }
    if (!pieces.empty()) outcome.booleanError = 0;
    for (const shared_ptr<IVEKTopolBody>& body : pieces) {
      OverlapPiece piece;
      piece.isRecordFace = isRecordFace;
      piece.isInputFace = isInputFace;
      if (!body || !DescribePiece(body, tessellatorOption, context, piece)) continue;
      for (const auto& face : piece.faces) input.contactArea += face.second;
      outcome.pieces.push_back(std::move(piece));
    }
    outcomes.push_back(std::move(outcome));
    const double area = input.GetArea();
    if (area > 0.0 && area - input.contactArea < kUsedUpRemainder) break;  // the face is covered
  }
  return outcomes;
}

}  // namespace vek
