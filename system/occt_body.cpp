#include "system/occt_body.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/apart_union.h"
#include "system/body_bytes.h"
#include "system/boolean_history.h"
#include "system/enclosed_subtraction.h"
#include "system/kernel_threads.h"
#include "system/occt_edge.h"
#include "system/occt_face.h"
#include "system/occt_tessellator.h"
#include "system/occt_util.h"
#include "system/shape_box.h"
#include "system/signal_guard.h"

namespace VEK_System {

namespace {

// Values of the Boolean error output.
constexpr vek_long kBooleanFailed = 1;     // the kernel reported errors
constexpr vek_long kBooleanException = 2;  // the kernel threw
constexpr vek_long kBooleanCrashed = 3;    // the kernel crashed (a signal inside its algorithm)

std::unique_ptr<BRepAlgoAPI_BooleanOperation> MakeBooleanAlgorithm(vek_long operation) {
  switch (operation) {
    case eVEKBooleanUnion:
      return std::unique_ptr<BRepAlgoAPI_BooleanOperation>(new BRepAlgoAPI_Fuse());
    case eVEKBooleanSubtract:
      return std::unique_ptr<BRepAlgoAPI_BooleanOperation>(new BRepAlgoAPI_Cut());
    case eVEKBooleanCommon:
      return std::unique_ptr<BRepAlgoAPI_BooleanOperation>(new BRepAlgoAPI_Common());
    default:
      return nullptr;
  }
}

// The solids of a shape in one compound; false when it has none.
bool CollectSolids(const TopoDS_Shape& shape, TopoDS_Compound& solids) {
  BRep_Builder builder;
  builder.MakeCompound(solids);
  bool any = false;
  for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
    builder.Add(solids, solid.Current());
    any = true;
  }
  return any;
}

}  // namespace

COcctBody::COcctBody(const TopoDS_Shape& shape) : shape_(shape) {}

shared_ptr<COcctBody> MakeOcctBody(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return shared_ptr<COcctBody>();
  return vek::CreateObject<COcctBody>(shape);
}

COcctBody* AsOcctBody(const shared_ptr<IVEKTopolBody>& body) { return dynamic_cast<COcctBody*>(body.get()); }

vek_long COcctBody::Copy(shared_ptr<IVEKTopolBody>& copy) {
  // No kernel operation modifies a body's shape (Booleans leave their operands untouched, meshes go
  // to a copy of the topology), so a copy may share the shape and still never change with the
  // original: copying costs nothing, and the meshes of one serve the other.
  const shared_ptr<COcctBody> body = MakeOcctBody(shape_);
  if (!body) return VEK_NOT_AVAILABLE;
  body->simplified_ = simplified_;
  copy = body;
  return VEK_OK;
}

bool COcctBody::Box(double box[6]) {
  if (!boxKnown_) {
    const std::vector<shared_ptr<COcctFace>>& objects = FaceObjects();
    std::vector<TopoDS_Face> faces;
    faces.reserve(objects.size());
    for (const shared_ptr<COcctFace>& face : objects) faces.push_back(face->Face());
    // The faces keep the boxes that were needed.
    hasBox_ = occt::ShapeBox(
        shape_, faces, [&](std::size_t i, double part[6]) { return objects[i]->Box(part); }, box_);
    boxKnown_ = true;
  }
  if (hasBox_) std::memcpy(box, box_, sizeof box_);
  return hasBox_;
}

double COcctBody::Diagonal() {
  double box[6];
  if (!Box(box)) return 0.0;
  return std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                   (box[5] - box[2]) * (box[5] - box[2]));
}

vek_long COcctBody::GetBox(double box[6]) {
  return occt::Guarded([&] { return Box(box) ? vek_long(VEK_OK) : vek_long(VEK_NOT_AVAILABLE); });
}

vek_long COcctBody::Boolean(vek_long operation, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools,
                            vek_long& error, vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
  error = 0;
  std::unique_ptr<BRepAlgoAPI_BooleanOperation> algorithm = MakeBooleanAlgorithm(operation);
  // The inputs in the history's order: this body, then the tools.
  std::vector<shared_ptr<COcctBody>> inputs = {shared_from_this()};
  for (const shared_ptr<IVEKTopolBody>& tool : tools) {
    const shared_ptr<COcctBody> body = boost::dynamic_pointer_cast<COcctBody>(tool);
    if (!body) algorithm.reset();
    else inputs.push_back(body);
  }
  if (!algorithm) {
    error = VEK_INVALID_ARGUMENT;
    results.resize(0);
    return VEK_INVALID_ARGUMENT;
  }

  std::vector<shared_ptr<COcctBody>> pieces;
  if (inputs.size() == 1) {
    // Nothing to combine with: union and subtraction leave the body as it is,
    // the common part with nothing is nothing.
    if (operation != eVEKBooleanCommon) {
      shared_ptr<COcctBody> copy;
      if (CopyWithHistory(copy) != VEK_OK) error = kBooleanException;
      else pieces.push_back(copy);
    }
    results.assign(pieces.begin(), pieces.end());
    return VEK_OK;
  }

  if ((operation == eVEKBooleanUnion && UniteApart(inputs, pieces)) ||
      (operation == eVEKBooleanSubtract && SubtractEnclosed(inputs, pieces))) {
    results.assign(pieces.begin(), pieces.end());
    return VEK_OK;
  }

  // A crash inside the kernel's algorithm is a failed Boolean, not a dead host; it may take as long
  // as it needs.
  std::size_t faces = 0;
  for (const shared_ptr<COcctBody>& input : inputs) faces += input->FaceObjects().size();
  const int threads = ThreadsFor(static_cast<int>(std::min<std::size_t>(faces, INT_MAX)));
  const bool parallel = threads > 1;
  int signal = 0;
  GuardEnd end = GuardEnd::Done;
  RunWithThreads(parallel ? threads : 1, [&] {
    end = RunGuarded(
        [&] {
          try {
            // The algorithm may change the tolerances of its operands' sub-shapes as it goes: it
            // runs on copies of their topology (sharing their geometry), so that the bodies stay
            // untouched. Its own non-destructive mode, which copies each sub-shape it changes,
            // takes a quarter longer on assemblies.
            std::vector<TopoDS_Shape> operands;
            TopTools_ListOfShape arguments;
            TopTools_ListOfShape toolShapes;
            for (const shared_ptr<COcctBody>& input : inputs) {
              operands.push_back(BRepBuilderAPI_Copy(input->Shape(), Standard_False, Standard_False).Shape());
              (operands.size() == 1 ? arguments : toolShapes).Append(operands.back());
            }
            algorithm->SetArguments(arguments);
            algorithm->SetTools(toolShapes);
            algorithm->SetRunParallel(parallel ? Standard_True : Standard_False);
            algorithm->Build();
            if (!algorithm->IsDone() || algorithm->HasErrors()) {
              error = kBooleanFailed;
            } else {
              const std::shared_ptr<BooleanHistory> history = StartHistory(inputs, operands, *algorithm);
              // Coplanar pieces of faces and collinear pieces of edges are merged back.
              bool simplified = true;
              try {
                algorithm->SimplifyResult();
              } catch (const Standard_Failure&) {
                simplified = false;  // the unsimplified result is still sound
              }
              const bool historyKnown = history && FinishHistory(*history, *algorithm);
              for (const TopoDS_Shape& piece : occt::SplitIntoBodies(algorithm->Shape())) {
                const shared_ptr<COcctBody> body = MakeOcctBody(piece);
                if (body && historyKnown) body->history_ = history;
                if (body) body->simplified_ = simplified;
                pieces.push_back(body);
              }
            }
          } catch (const Standard_Failure&) {
            error = kBooleanException;
          } catch (const std::exception&) {
            error = kBooleanException;
          }
        },
        0.0, signal);
  });
  if (end != GuardEnd::Done) {
    // The abandoned algorithm's memory is lost rather than freed in an unknown state.
    (void)algorithm.release();
    error = kBooleanCrashed;
  }
  if (error != 0) pieces.clear();
  results.assign(pieces.begin(), pieces.end());
  return VEK_OK;
}

bool COcctBody::UniteApart(const std::vector<shared_ptr<COcctBody>>& inputs,
                           std::vector<shared_ptr<COcctBody>>& pieces) {
  try {
    std::vector<TopoDS_Shape> shapes;
    for (const shared_ptr<COcctBody>& input : inputs) shapes.push_back(input->Shape());
    if (!SolidsLieApart(shapes)) return false;
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (const TopoDS_Shape& shape : shapes) builder.Add(all, shape);
    const std::shared_ptr<BooleanHistory> history = std::make_shared<BooleanHistory>(inputs, all, BRepTools_History());
    // As after the Boolean, coplanar pieces of faces and collinear pieces of edges are merged;
    // solids that a Boolean made have had theirs merged already.
    TopoDS_Shape result = all;
    if (!std::all_of(inputs.begin(), inputs.end(),
                     [](const shared_ptr<COcctBody>& input) { return input->simplified_; })) {
      ShapeUpgrade_UnifySameDomain unifier(all, Standard_True, Standard_True, Standard_True);
      unifier.SetLinearTolerance(Precision::Confusion());
      unifier.SetAngularTolerance(Precision::Angular());
      unifier.SetSafeInputMode(Standard_True);
      unifier.AllowInternalEdges(Standard_False);
      unifier.Build();
      result = unifier.Shape();
      history->Simplified(result, unifier.History());
    } else {
      history->Simplified(result, Handle(BRepTools_History)());
    }
    std::vector<shared_ptr<COcctBody>> bodies;
    for (const TopoDS_Shape& piece : occt::SplitIntoBodies(result)) {
      bodies.push_back(MakeOcctBody(piece));
      if (!bodies.back()) continue;
      bodies.back()->history_ = history;
      bodies.back()->simplified_ = true;
    }
    pieces.swap(bodies);
    return true;
  } catch (const Standard_Failure&) {
    return false;  // the general Boolean will tell
  }
}

bool COcctBody::SubtractEnclosed(const std::vector<shared_ptr<COcctBody>>& inputs,
                                 std::vector<shared_ptr<COcctBody>>& pieces) {
  try {
    std::vector<TopoDS_Shape> tools;
    for (std::size_t t = 1; t < inputs.size(); ++t) tools.push_back(inputs[t]->Shape());
    TopoDS_Shape result;
    if (!SubtractEnclosedSolids(shape_, tools, result)) return false;
    const shared_ptr<COcctBody> body = MakeOcctBody(result);
    if (!body) return false;
    // Every face of the result is a face of an input, untouched.
    const std::shared_ptr<BooleanHistory> history =
        std::make_shared<BooleanHistory>(inputs, result, BRepTools_History());
    history->Simplified(result, Handle(BRepTools_History)());
    body->history_ = history;
    pieces.assign(1, body);
    return true;
  } catch (const Standard_Failure&) {
    return false;  // the general Boolean will tell
  }
}

vek_long COcctBody::CopyWithHistory(shared_ptr<COcctBody>& copy) {
  copy = MakeOcctBody(shape_);
  if (!copy) return VEK_NOT_AVAILABLE;
  copy->simplified_ = simplified_;
  // Every face of the copy is the same face of this body.
  try {
    const std::shared_ptr<BooleanHistory> origins = std::make_shared<BooleanHistory>(
        std::vector<shared_ptr<COcctBody>>{shared_from_this()}, shape_, BRepTools_History());
    origins->Simplified(shape_, Handle(BRepTools_History)());
    copy->history_ = origins;
  } catch (const Standard_Failure&) {
    // The copy stands without a history.
  }
  return VEK_OK;
}

vek_long COcctBody::GetInterface(boost::any& target) {
  if (vek::detail::TryStore<IVEKTopolBody, IVEKTopolBody>(this, target) ||
      vek::detail::TryStore<IVEKUnknown, IVEKTopolFaceHistory>(this, target))
    return VEK_OK;
  // Only a body that a Boolean made knows where its faces came from.
  if (history_ && vek::detail::TryStore<IVEKTopolFaceHistory, IVEKTopolFaceHistory>(this, target)) return VEK_OK;
  return VEK_NO_INTERFACE;
}

COcctFace* COcctBody::OwnFace(const shared_ptr<IVEKTopolFace>& face) const {
  COcctFace* const own = dynamic_cast<COcctFace*>(face.get());
  return own != nullptr && own->BelongsTo(this) ? own : nullptr;
}

vek_long COcctBody::GetFaceOrigins(const shared_ptr<IVEKTopolFace>& face, bool& known,
                                   vek_shared_array<shared_ptr<IVEKTopolFace>>& origins,
                                   vek_shared_array<bool>& whole) {
  known = false;
  origins.resize(0);
  whole.resize(0);
  const COcctFace* const own = OwnFace(face);
  if (own == nullptr) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    std::vector<BooleanHistory::Origin> found;
    if (!history_ || !history_->Origins(own->Face(), found)) return vek_long(VEK_OK);
    std::vector<shared_ptr<IVEKTopolFace>> faces;
    for (const BooleanHistory::Origin& origin : found) {
      const shared_ptr<COcctBody> input = history_->Input(origin.id.input);
      if (!input) return vek_long(VEK_NOT_AVAILABLE);
      faces.push_back(input->FaceObjects().at(static_cast<std::size_t>(origin.id.face)));
    }
    origins.assign(faces.begin(), faces.end());
    whole.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) whole[i] = found[i].whole;
    known = true;
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::MakeFacePart(const shared_ptr<IVEKTopolFace>& face, const shared_ptr<IVEKTopolFace>& origin,
                                 shared_ptr<IVEKTopolBody>& part) {
  const COcctFace* const own = OwnFace(face);
  const COcctFace* const from = dynamic_cast<COcctFace*>(origin.get());
  if (own == nullptr || from == nullptr || !history_) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    std::vector<TopoDS_Face> faces;
    for (int input = 0; input < history_->InputCount() && faces.empty(); ++input) {
      const shared_ptr<COcctBody> body = history_->Input(input);
      if (body && from->BelongsTo(body.get())) faces = history_->Part(own->Face(), {input, from->Index()});
    }
    if (faces.empty()) return vek_long(VEK_INVALID_ARGUMENT);
    shared_ptr<COcctBody> sheet;
    if (faces.size() == 1) {
      sheet = MakeOcctBody(faces.front());
    } else {
      // The pieces share their edges: merged as the Boolean's simplification merges them.
      BRep_Builder builder;
      TopoDS_Compound pieces;
      builder.MakeCompound(pieces);
      for (const TopoDS_Face& piece : faces) builder.Add(pieces, piece);
      ShapeUpgrade_UnifySameDomain unifier(pieces, Standard_True, Standard_True, Standard_True);
      unifier.SetLinearTolerance(Precision::Confusion());
      unifier.SetAngularTolerance(Precision::Angular());
      unifier.SetSafeInputMode(Standard_True);
      unifier.AllowInternalEdges(Standard_False);
      unifier.Build();
      sheet = MakeOcctBody(unifier.Shape());
    }
    if (!sheet) return vek_long(VEK_NOT_AVAILABLE);
    part = sheet;
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::GetMassProperties(double accuracy, boost::array<double, 4>& properties) {
  return occt::Guarded([&] {
    // Accuracies below 1 ask for adaptive integration to that relative error;
    // otherwise a fixed Gauss integration is used, exact for analytic surfaces.
    const bool adaptive = std::isfinite(accuracy) && accuracy > 0.0 && accuracy < 1.0;
    GProp_GProps props;
    TopoDS_Compound solids;
    if (CollectSolids(shape_, solids)) {
      if (adaptive) BRepGProp::VolumeProperties(solids, props, accuracy, /*OnlyClosed=*/Standard_False);
      else BRepGProp::VolumeProperties(solids, props);
    } else if (TopExp_Explorer(shape_, TopAbs_FACE).More()) {
      if (adaptive) BRepGProp::SurfaceProperties(shape_, props, accuracy);
      else BRepGProp::SurfaceProperties(shape_, props);
    } else {
      properties = {{0.0, 0.0, 0.0, 0.0}};
      return vek_long(VEK_OK);
    }
    const double mass = props.Mass();
    gp_Pnt centre(0.0, 0.0, 0.0);
    if (mass != 0.0) centre = props.CentreOfMass();
    properties = {{centre.X(), centre.Y(), centre.Z(), mass}};
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::GetBodyKind(int& kind) {
  return occt::Guarded([&] {
    kind = occt::ClassifyShape(shape_);
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::SaveToArray(vek_shared_array<char>& data) {
  return occt::Guarded([&] {
    std::vector<char> bytes;
    if (!EncodeShape(shape_, bytes)) return vek_long(VEK_NOT_AVAILABLE);
    data.assign(bytes.begin(), bytes.end());
    return vek_long(VEK_OK);
  });
}

const std::vector<shared_ptr<COcctFace>>& COcctBody::FaceObjects() {
  if (!facesBuilt_) {
    TopTools_IndexedMapOfShape faceMap;
    TopExp::MapShapes(shape_, TopAbs_FACE, faceMap);
    std::vector<shared_ptr<COcctFace>> faces;
    faces.reserve(faceMap.Extent());
    const shared_ptr<COcctBody> self = shared_from_this();
    for (int i = 1; i <= faceMap.Extent(); ++i)
      faces.push_back(vek::CreateObject<COcctFace>(self, i - 1, TopoDS::Face(faceMap(i))));
    faces_.swap(faces);
    facesBuilt_ = true;
  }
  return faces_;
}

const std::vector<shared_ptr<COcctEdge>>& COcctBody::EdgeObjects() {
  if (!edgesBuilt_) {
    TopTools_IndexedMapOfShape edgeMap;
    TopExp::MapShapes(shape_, TopAbs_EDGE, edgeMap);
    std::vector<shared_ptr<COcctEdge>> edges;
    edges.reserve(edgeMap.Extent());
    for (int i = 1; i <= edgeMap.Extent(); ++i) edges.push_back(vek::CreateObject<COcctEdge>(TopoDS::Edge(edgeMap(i))));
    edgeMap_ = edgeMap;
    edges_.swap(edges);
    edgesBuilt_ = true;
  }
  return edges_;
}

shared_ptr<COcctEdge> COcctBody::EdgeObject(const TopoDS_Edge& edge) {
  const std::vector<shared_ptr<COcctEdge>>& edges = EdgeObjects();
  const int index = edgeMap_.FindIndex(edge);
  if (index < 1 || index > static_cast<int>(edges.size())) return shared_ptr<COcctEdge>();
  return edges[index - 1];
}

vek_long COcctBody::GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) {
  return occt::Guarded([&] {
    const std::vector<shared_ptr<COcctFace>>& objects = FaceObjects();
    faces.assign(objects.begin(), objects.end());
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::CreateTessellator(shared_ptr<IVEKTopolTessellator>& tessellator) {
  tessellator = vek::CreateObject<COcctTessellator>(shared_from_this());
  return VEK_OK;
}

vek_long COcctBody::GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& edges) {
  return occt::Guarded([&] {
    const std::vector<shared_ptr<COcctEdge>>& objects = EdgeObjects();
    edges.assign(objects.begin(), objects.end());
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::IsSolid(bool& solid) {
  return occt::Guarded([&] {
    solid = occt::ClassifyShape(shape_) == eVEKBodySolid;
    return vek_long(VEK_OK);
  });
}

}  // namespace VEK_System
