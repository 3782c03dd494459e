#include "system/boolean_history.h"

#include <algorithm>
#include <map>

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include "object_model/boost_names.h"
#include "system/occt_body.h"

namespace VEK_System {

namespace {

// What a history made of a face: its images; the face itself when untouched; nothing when removed.
TopTools_ListOfShape Images(const TopoDS_Shape& face, const BRepTools_History* history) {
  TopTools_ListOfShape images;
  if (history != nullptr) {
    images = history->Modified(face);
    if (!images.IsEmpty() || history->IsRemoved(face)) return images;
  }
  images.Append(face);
  return images;
}

// The algorithm keeps the simplification's own history apart from the merged one but offers no
// accessor for it: a derived class may name the member.
struct SimplifierHistoryAccess : BRepAlgoAPI_BuilderAlgo {
  static Handle(BRepTools_History) Of(BRepAlgoAPI_BuilderAlgo& algorithm) {
    return algorithm.*(&SimplifierHistoryAccess::mySimplifierHistory);
  }
};

// Nor for the general fuse's builder, whose splits of the input faces include those that the
// operation leaves out of its result (the history names only the splits in the result).
struct BuilderAccess : BRepAlgoAPI_BuilderAlgo {
  static const BOPAlgo_Builder* Of(BRepAlgoAPI_BuilderAlgo& algorithm) {
    return algorithm.*(&BuilderAccess::myBuilder);
  }
};

}  // namespace

bool BooleanHistory::SomeSplitLeftOut(const TopoDS_Shape& face, const BOPAlgo_Builder& builder) const {
  const TopTools_ListOfShape* splits = builder.Images().Seek(face);
  if (splits == nullptr) return false;  // not split: the history tells whether it is in the result
  for (TopTools_ListOfShape::Iterator split(*splits); split.More(); split.Next()) {
    if (splitFaces_.Contains(split.Value())) continue;
    // Coinciding splits of several inputs are one face in the result, the first of them.
    const TopoDS_Shape* same = builder.ShapesSD().Seek(split.Value());
    if (same == nullptr || !splitFaces_.Contains(*same)) return true;
  }
  return false;
}

std::shared_ptr<BooleanHistory> StartHistory(const std::vector<shared_ptr<COcctBody>>& inputs,
                                             const std::vector<TopoDS_Shape>& operands,
                                             BRepAlgoAPI_BuilderAlgo& algorithm) {
  const Handle(BRepTools_History) splitHistory = algorithm.History();
  if (splitHistory.IsNull()) return std::shared_ptr<BooleanHistory>();
  try {
    return std::make_shared<BooleanHistory>(inputs, algorithm.Shape(), *splitHistory, &operands,
                                            BuilderAccess::Of(algorithm));
  } catch (const Standard_Failure&) {
    return std::shared_ptr<BooleanHistory>();
  }
}

bool FinishHistory(BooleanHistory& history, BRepAlgoAPI_BuilderAlgo& algorithm) {
  try {
    history.Simplified(algorithm.Shape(), SimplifierHistoryAccess::Of(algorithm));
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

BooleanHistory::BooleanHistory(const std::vector<shared_ptr<COcctBody>>& inputs, const TopoDS_Shape& split,
                               const BRepTools_History& splitHistory, const std::vector<TopoDS_Shape>* operands,
                               const BOPAlgo_Builder* builder)
    : inputs_(inputs.begin(), inputs.end()) {
  TopExp::MapShapes(split, TopAbs_FACE, splitFaces_);
  splitOrigins_.assign(static_cast<std::size_t>(splitFaces_.Extent()), std::vector<FaceId>());
  for (std::size_t input = 0; input < inputs.size(); ++input) {
    // The order of the input body's own face list.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(operands != nullptr ? operands->at(input) : inputs[input]->Shape(), TopAbs_FACE, faces);
    for (int f = 1; f <= faces.Extent(); ++f) {
      const FaceId id{static_cast<int>(input), f - 1};
      const TopTools_ListOfShape images = Images(faces(f), &splitHistory);
      if (images.IsEmpty() || (builder != nullptr && SomeSplitLeftOut(faces(f), *builder))) partlyGone_.insert(id);
      for (TopTools_ListOfShape::Iterator image(images); image.More(); image.Next()) {
        const int index = splitFaces_.FindIndex(image.Value());
        if (index == 0) {  // not part of the result
          partlyGone_.insert(id);
          continue;
        }
        std::vector<FaceId>& ids = splitOrigins_[static_cast<std::size_t>(index - 1)];
        if (ids.empty() || !(ids.back() == id)) ids.push_back(id);
      }
    }
  }
}

void BooleanHistory::Simplified(const TopoDS_Shape& result, const Handle(BRepTools_History) & simplifierHistory) {
  TopTools_IndexedMapOfShape resultFaces;
  TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
  // The faces before simplification that each result face was made of, in a fixed order.
  std::vector<std::vector<int>> splitsOf(static_cast<std::size_t>(resultFaces.Extent()));
  for (int s = 1; s <= splitFaces_.Extent(); ++s) {
    const TopTools_ListOfShape images = Images(splitFaces_(s), simplifierHistory.get());
    for (TopTools_ListOfShape::Iterator image(images); image.More(); image.Next()) {
      const int index = resultFaces.FindIndex(image.Value());
      if (index != 0) splitsOf[static_cast<std::size_t>(index - 1)].push_back(s - 1);
    }
  }

  // The one result face that each input face went into whole; -1 where its pieces went into several.
  std::map<FaceId, int> resultOf;
  for (std::size_t r = 0; r < splitsOf.size(); ++r)
    for (const int s : splitsOf[r])
      for (const FaceId& id : splitOrigins_[static_cast<std::size_t>(s)]) {
        const auto entry = resultOf.emplace(id, static_cast<int>(r));
        if (!entry.second && entry.first->second != static_cast<int>(r)) entry.first->second = -1;
      }

  for (int r = 1; r <= resultFaces.Extent(); ++r) {
    const std::vector<int>& splits = splitsOf[static_cast<std::size_t>(r - 1)];
    // A face made of nothing that the inputs account for is unknown.
    bool known = !splits.empty();
    std::map<FaceId, std::size_t> counts;
    for (const int s : splits) {
      const std::vector<FaceId>& ids = splitOrigins_[static_cast<std::size_t>(s)];
      if (ids.empty()) known = false;
      for (const FaceId& id : ids) ++counts[id];
    }
    if (!known) continue;
    Entry entry;
    bool allWhole = true;
    for (const auto& count : counts) {
      const bool whole = count.second == splits.size();
      const bool entire = partlyGone_.count(count.first) == 0 && resultOf[count.first] == r - 1;
      entry.origins.push_back(Origin{count.first, whole, entire});
      allWhole = allWhole && whole;
    }
    if (!allWhole)
      for (const int s : splits)
        entry.splits.push_back(Split{TopoDS::Face(splitFaces_(s + 1)), splitOrigins_[static_cast<std::size_t>(s)]});
    faces_.Bind(resultFaces(r), entry);
  }
  splitFaces_.Clear();
  splitOrigins_.clear();
  partlyGone_.clear();
}

bool BooleanHistory::Origins(const TopoDS_Face& face, std::vector<Origin>& origins) const {
  origins.clear();
  const Entry* entry = faces_.Seek(face);
  if (entry == nullptr) return false;
  origins = entry->origins;
  return true;
}

std::vector<TopoDS_Face> BooleanHistory::Part(const TopoDS_Face& face, const FaceId& id) const {
  std::vector<TopoDS_Face> part;
  const Entry* entry = faces_.Seek(face);
  if (entry == nullptr) return part;
  const auto origin = std::find_if(entry->origins.begin(), entry->origins.end(),
                                   [&](const Origin& candidate) { return candidate.id == id; });
  if (origin == entry->origins.end()) return part;
  if (origin->whole) {
    part.push_back(face);
    return part;
  }
  for (const Split& split : entry->splits)
    if (std::binary_search(split.ids.begin(), split.ids.end(), id)) part.push_back(split.face);
  return part;
}

shared_ptr<COcctBody> BooleanHistory::Input(int input) const {
  if (input < 0 || static_cast<std::size_t>(input) >= inputs_.size()) return shared_ptr<COcctBody>();
  return inputs_[static_cast<std::size_t>(input)].lock();
}

}  // namespace VEK_System
