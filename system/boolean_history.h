// Where the faces of a Boolean's result came from, taken from the kernel's own history of the
// operation: the splitting and merging of the general fuse, then the merging of coplanar pieces by
// the simplification. One history is shared by all result bodies of one operation.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include <boost/weak_ptr.hpp>

#include <BOPAlgo_Builder.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepTools_History.hxx>
#include <NCollection_DataMap.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include "object_model/boost_names.h"
#include "vek/object_model.h"

namespace VEK_System {

class COcctBody;

class BooleanHistory {
 public:
  // An input face: the input's position (the target 0, then the tools) and the face's position in
  // the input's face list.
  struct FaceId {
    int input;
    int face;
    bool operator==(const FaceId& other) const { return input == other.input && face == other.face; }
    bool operator<(const FaceId& other) const { return input != other.input ? input < other.input : face < other.face; }
  };
  struct Origin {
    FaceId id;
    bool whole;   // the whole result face lies in the input face
    bool entire;  // the whole input face lies in the result face
  };

  // Starts from the operation's result before simplification, `split`, and the history from the
  // faces of the inputs (the target, then the tools) to it. Where the operation ran on copies of
  // the inputs, `operands` are the copies, one for each input, with the faces in its order.
  // `builder`, where given, holds every split of the input faces, those left out of the result too.
  BooleanHistory(const std::vector<shared_ptr<COcctBody>>& inputs, const TopoDS_Shape& split,
                 const BRepTools_History& splitHistory, const std::vector<TopoDS_Shape>* operands = nullptr,
                 const BOPAlgo_Builder* builder = nullptr);
  // Follows the simplification from `split` to the final result; a null history when the result is
  // `split` itself. Called once.
  void Simplified(const TopoDS_Shape& result, const Handle(BRepTools_History) & simplifierHistory);

  // The origins of a face of the result, ordered by FaceId; false when the history does not know
  // where all of the face came from.
  bool Origins(const TopoDS_Face& face, std::vector<Origin>& origins) const;
  // The faces before simplification that make up the part of a result face that came from `id`
  // (the result face itself when it came whole from it); empty when `id` is no origin of the face.
  std::vector<TopoDS_Face> Part(const TopoDS_Face& face, const FaceId& id) const;
  int InputCount() const { return static_cast<int>(inputs_.size()); }
  // An input body, null once the caller no longer holds it.
  shared_ptr<COcctBody> Input(int input) const;

 private:
  // A face before simplification and the input faces it came from.
  struct Split {
    TopoDS_Face face;
    std::vector<FaceId> ids;  // sorted
  };
  struct Entry {
    std::vector<Origin> origins;
    std::vector<Split> splits;  // kept only where some origin is not whole
  };

  // Whether the operation left some split of the input face out of its result.
  bool SomeSplitLeftOut(const TopoDS_Shape& face, const BOPAlgo_Builder& builder) const;

  std::vector<boost::weak_ptr<COcctBody>> inputs_;
  // The faces of the result before simplification and the input faces of each, until Simplified.
  TopTools_IndexedMapOfShape splitFaces_;
  std::vector<std::vector<FaceId>> splitOrigins_;
  std::set<FaceId> partlyGone_;  // input faces of which some piece is no face of the result
  NCollection_DataMap<TopoDS_Shape, Entry, TopTools_ShapeMapHasher> faces_;
};

// The history of an operation on `operands`, copies of the inputs, that has been built but not yet
// simplified; null when the kernel keeps none or it cannot be read.
std::shared_ptr<BooleanHistory> StartHistory(const std::vector<shared_ptr<COcctBody>>& inputs,
                                             const std::vector<TopoDS_Shape>& operands,
                                             BRepAlgoAPI_BuilderAlgo& algorithm);
// Follows the operation's simplification, if it ran, to its final result; false when it cannot.
bool FinishHistory(BooleanHistory& history, BRepAlgoAPI_BuilderAlgo& algorithm);

}  // namespace VEK_System
