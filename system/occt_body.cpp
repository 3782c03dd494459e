/*
 * Wraps one OCCT shape as a kernel body and answers queries about it: box, mass properties, kind,
 * faces, edges, saved bytes and, after a Boolean, where its faces came from. Answers that cost
 * time are computed at the first request and kept in the body: the face objects come first, the
 * boxes are gathered from them, and the history addresses faces by their index in that same list.
 * The mass cache is the exception, since it sits in a separate object that a body shares with its
 * copies. Methods that hand out handles to the body itself use shared_from_this, so a body has to
 * be owned by a shared pointer before they are called.
 */
#include "system/occt_body.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/body_bytes.h"
#include "system/boolean_history.h"
#include "system/occt_edge.h"
#include "system/occt_face.h"
#include "system/occt_tessellator.h"
#include "system/occt_util.h"
#include "system/shape_box.h"

namespace VEK_System {

namespace {

// The solids of a shape in one compound; false when it has none.
bool CollectSolids(const TopoDS_Shape& shape, TopoDS_Compound& solids) {
  BRep_Builder builder;
  // The compound is made even when no solid follows, so on false the caller holds an empty
  // compound and not a null shape.
  builder.MakeCompound(solids);
  bool any = false;
  // The explorer descends through nested compounds and visits a solid once for each place it
  // occurs, so a solid placed twice is added, and later measured, twice.
  for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
    builder.Add(solids, solid.Current());
    any = true;
  }
  return any;
}

// `shapeBox` (occt::ShapeBox or occt::ShapeBoxBound) of the shape over its face objects' faces;
// each face object computes the box asked of it once and keeps it.
template <class ShapeBoxOf>
bool OverFaces(const TopoDS_Shape& shape, const std::vector<shared_ptr<COcctFace>>& objects, ShapeBoxOf shapeBox,
               vek::Box& box) {
  std::vector<TopoDS_Face> faces;
  faces.reserve(objects.size());
  // The faces keep the order of the objects, because the callback below finds the object of face i
  // by that same index.
  for (const shared_ptr<COcctFace>& face : objects) faces.push_back(face->Face());
  return shapeBox(
      shape, faces, [&](std::size_t i, vek::Box& part) { return objects[i]->Box(part); }, box);
}

// The history's name of `origin`, a face of one of the inputs of the operation the history tells
// of; false for a face of no input.
bool OriginIdIn(const BooleanHistory& history, const IVEKTopolFace* origin, BooleanHistory::FaceId& id) {
  const COcctFace* const from = dynamic_cast<const COcctFace*>(origin);
  // A null handle and a face of another implementation both end here, as the cast yields null for
  // either.
  if (from == nullptr) return false;
  // Inputs are tried in the history's order and the first owner wins: if one body was passed as
  // both input 0 and input 1, its faces are named with input 0.
  for (int input = 0; input < history.InputCount(); ++input) {
    const shared_ptr<COcctBody> body = history.Input(input);
    if (body && from->BelongsTo(body.get())) {
      id = {input, from->Index()};
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// What the check of the Boolean that made a body found: the body's answer to IVEKTopolBooleanCheck.
class BooleanCheck final : public IVEKTopolBooleanCheck, public CVEKAPIBaseClass<BooleanCheck> {
 public:
  // The flag is copied, so the answer stays as it was when the interface was asked for and does
  // not depend on the body afterwards.
  explicit BooleanCheck(bool suspect) : suspect_(suspect) {}
  vek_long GetInterface(boost::any& target) override {
    return vek::QueryInterface<IVEKTopolBooleanCheck>(this, target);
  }
  vek_long GetSuspect(bool& suspect) override {
    suspect = suspect_;
    return VEK_OK;
  }

 private:
  bool suspect_;
};

}  // namespace

// The mass properties of a shape, taken once by whichever body asks first.
struct COcctBody::MassCache {
  // Guards both fields below, since the body and its copies may be asked from different threads.
  std::mutex mutex;
  bool known = false;
  boost::array<double, 4> properties = {{0.0, 0.0, 0.0, 0.0}};
};

// Each new body starts with a cache of its own; Copy then swaps in the original's.
COcctBody::COcctBody(const TopoDS_Shape& shape) : shape_(shape), mass_(std::make_shared<MassCache>()) {}

shared_ptr<COcctBody> MakeOcctBody(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return shared_ptr<COcctBody>();
  return vek::CreateObject<COcctBody>(shape);
}

// The result is a plain pointer without ownership, valid as long as some handle keeps the body
// alive.
COcctBody* AsOcctBody(const shared_ptr<IVEKTopolBody>& body) { return dynamic_cast<COcctBody*>(body.get()); }

vek_long COcctBody::Copy(shared_ptr<IVEKTopolBody>& copy) {
  // No kernel operation modifies a body's shape (Booleans leave their operands untouched, meshes go
  // to a copy of the topology), so a copy may share the shape and still never change with the
  // original: copying costs nothing, and the meshes of one serve the other.
  const shared_ptr<COcctBody> body = MakeOcctBody(shape_);
  if (!body) return VEK_NOT_AVAILABLE;
  // The flags and the mass cache are carried over, while boxes, face objects and edge objects are
  // built anew by the copy. The history is not carried over either, so a copy does not answer
  // IVEKTopolFaceHistory.
  body->simplified_ = simplified_;
  body->suspect_ = suspect_;
  // Replaces the empty cache from the constructor, so a volume computed through either body serves
  // both.
  body->mass_ = mass_;
  copy = body;
  return VEK_OK;
}

bool COcctBody::Box(vek::Box& box) {
  if (!boxKnown_) {
    hasBox_ = OverFaces(shape_, FaceObjects(), occt::ShapeBox, box_);
    // Set after the computation, so an exception from it leaves the box to be tried again. A shape
    // without geometry is remembered too, through hasBox_.
    boxKnown_ = true;
  }
  if (hasBox_) box = box_;
  return hasBox_;
}

double COcctBody::Diagonal() {
  vek::Box box;
  if (!Box(box)) return 0.0;
  return box.Diagonal();
}

double COcctBody::DiagonalBound() {
  // The exact box takes precedence as soon as it is known, even over a bound already stored, so a
  // later call may return a smaller length than an earlier one.
  if (boxKnown_) return hasBox_ ? box_.Diagonal() : std::numeric_limits<double>::infinity();
  // The field starts at -1, which no length can be; infinity for a shape without geometry passes
  // as a taken value and is not computed again.
  if (diagonalBound_ < 0.0) {
    vek::Box bound;
    diagonalBound_ = OverFaces(shape_, FaceObjects(), occt::ShapeBoxBound, bound)
                         ? bound.Diagonal()
                         : std::numeric_limits<double>::infinity();
  }
  return diagonalBound_;
}

vek_long COcctBody::GetBox(double box[6]) {
  return occt::Guarded([&] {
    vek::Box found;
    if (!Box(found)) return vek_long(VEK_NOT_AVAILABLE);
    found.ToMinMax(box);
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::GetInterface(boost::any& target) {
  if (vek::detail::TryStore<IVEKTopolBody, IVEKTopolBody>(this, target) ||
      vek::detail::TryStore<IVEKUnknown, IVEKTopolFaceHistory>(this, target))
    return VEK_OK;
  // The pointer form of any_cast gives null instead of throwing when the target asks for another
  // interface, so the query simply goes on below.
  if (shared_ptr<IVEKTopolBooleanCheck>* const* slot = boost::any_cast<shared_ptr<IVEKTopolBooleanCheck>*>(&target)) {
    if (*slot == nullptr) return VEK_NO_INTERFACE;
    **slot = vek::CreateObject<BooleanCheck>(suspect_);
    return VEK_OK;
  }
  // Only a body that a Boolean made knows where its faces came from.
  if (history_ && vek::detail::TryStore<IVEKTopolFaceHistory, IVEKTopolFaceHistory>(this, target)) return VEK_OK;
  return VEK_NO_INTERFACE;
}

COcctFace* COcctBody::OwnFace(const shared_ptr<IVEKTopolFace>& face) const {
  COcctFace* const own = dynamic_cast<COcctFace*>(face.get());
  // Face indices have a meaning only within one body, so a face of a copy is refused here even
  // though it lies on the same shape.
  return own != nullptr && own->BelongsTo(this) ? own : nullptr;
}

vek_long COcctBody::GetFaceOrigins(const shared_ptr<IVEKTopolFace>& face, bool& known,
                                   vek_shared_array<shared_ptr<IVEKTopolFace>>& origins,
                                   vek_shared_array<bool>& whole) {
  // The outputs are reset before any check, so each early return leaves no origins and known
  // false.
  known = false;
  origins.resize(0);
  whole.resize(0);
  const COcctFace* const own = OwnFace(face);
  if (own == nullptr) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    std::vector<BooleanHistory::Origin> found;
    // A body without a history, or a face the history cannot trace, is a valid answer and not an
    // error: the call succeeds with known still false.
    if (!history_ || !history_->Origins(own->Face(), found)) return vek_long(VEK_OK);
    std::vector<shared_ptr<IVEKTopolFace>> faces;
    for (const BooleanHistory::Origin& origin : found) {
      const shared_ptr<COcctBody> input = history_->Input(origin.id.input);
      if (!input) return vek_long(VEK_NOT_AVAILABLE);
      // The history's face number is the zero-based index into the input's face objects; at()
      // throws if it is out of range instead of reading past the end.
      faces.push_back(input->FaceObjects().at(static_cast<std::size_t>(origin.id.face)));
    }
    origins.assign(faces.begin(), faces.end());
    // Runs parallel to origins: whole[i] tells about origins[i].
    whole.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) whole[i] = found[i].whole;
    known = true;
    return vek_long(VEK_OK);
  });
}

vek_long COcctBody::GetOriginEntire(const shared_ptr<IVEKTopolFace>& face, const shared_ptr<IVEKTopolFace>& origin,
                                    bool& entire) {
  entire = false;
  const COcctFace* const own = OwnFace(face);
  BooleanHistory::FaceId id{-1, -1};
  if (own == nullptr || !history_ || !OriginIdIn(*history_, origin.get(), id)) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    std::vector<BooleanHistory::Origin> found;
    // Unlike in GetFaceOrigins, an untraceable face is an error here, because the caller named an
    // origin that cannot then be confirmed.
    if (!history_->Origins(own->Face(), found)) return vek_long(VEK_INVALID_ARGUMENT);
    for (const BooleanHistory::Origin& candidate : found)
      if (candidate.id == id) {
        entire = candidate.entire;
        return vek_long(VEK_OK);
      }
    // The origin is a face of an input, but this face did not come from it.
    return vek_long(VEK_INVALID_ARGUMENT);
  });
}

vek_long COcctBody::MakeFacePart(const shared_ptr<IVEKTopolFace>& face, const shared_ptr<IVEKTopolFace>& origin,
                                 vek_shared_array<shared_ptr<IVEKTopolBody>>& parts) {
  parts.resize(0);
  const COcctFace* const own = OwnFace(face);
  BooleanHistory::FaceId id{-1, -1};
  if (own == nullptr || !history_ || !OriginIdIn(*history_, origin.get(), id)) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    const std::vector<TopoDS_Face> faces = history_->Part(own->Face(), id);
    if (faces.empty()) return vek_long(VEK_INVALID_ARGUMENT);
    // A single face needs no merging and goes on as it is.
    TopoDS_Shape part = faces.front();
    if (faces.size() > 1) {
      // Where the pieces share edges they are merged, as the Boolean's simplification merges them.
      BRep_Builder builder;
      TopoDS_Compound pieces;
      builder.MakeCompound(pieces);
      for (const TopoDS_Face& piece : faces) builder.Add(pieces, piece);
      Handle(BRepTools_History) merging;
      part = occt::MergeSameDomain(pieces, merging);
    }
    // The common part of two faces falls into one sheet for each connected piece: so does the part.
    std::vector<shared_ptr<IVEKTopolBody>> sheets;
    for (const TopoDS_Shape& piece : occt::SplitIntoBodies(part)) {
      const shared_ptr<COcctBody> sheet = MakeOcctBody(piece);
      if (!sheet) return vek_long(VEK_NOT_AVAILABLE);
      sheets.push_back(sheet);
    }
    if (sheets.empty()) return vek_long(VEK_NOT_AVAILABLE);
    // Handed over only when every sheet has been made, so a failure on the way leaves parts empty.
    parts.assign(sheets.begin(), sheets.end());
    return vek_long(VEK_OK);
  });
}

boost::array<double, 4> COcctBody::MassProperties() {
  boost::array<double, 4> properties = {{0.0, 0.0, 0.0, 0.0}};
  // An accuracy of 1.0 selects the fixed, cached integration. On failure the array is not written,
  // so the caller gets zeros.
  GetMassProperties(1.0, properties);
  return properties;
}

vek_long COcctBody::GetMassProperties(double accuracy, boost::array<double, 4>& properties) {
  // Accuracies below 1 ask for adaptive integration to that relative error;
  // otherwise a fixed Gauss integration is used, exact for analytic surfaces.
  const bool adaptive = std::isfinite(accuracy) && accuracy > 0.0 && accuracy < 1.0;
  // An accuracy of 0.001 comes here and is computed anew each time, bypassing the cache; 1.0, 0,
  // negative values and NaN take the cached path below.
  if (adaptive) return ComputeMassProperties(accuracy, properties);
  // Taken once for the body and its copies: the Booleans' checks ask for the same volumes as hosts.
  std::lock_guard<std::mutex> lock(mass_->mutex);
  if (!mass_->known) {
    const vek_long result = ComputeMassProperties(accuracy, mass_->properties);
    // The cache stays unknown after a failure, so the next call tries again.
    if (result != VEK_OK) return result;
    mass_->known = true;
  }
  properties = mass_->properties;
  return VEK_OK;
}

vek_long COcctBody::ComputeMassProperties(double accuracy, boost::array<double, 4>& properties) {
  const bool adaptive = std::isfinite(accuracy) && accuracy > 0.0 && accuracy < 1.0;
  return occt::Guarded([&] {
    GProp_GProps props;
    TopoDS_Compound solids;
    // Solids take precedence: in a compound of a solid and a loose face the result is the solid's
    // volume, and the face adds nothing.
    if (CollectSolids(shape_, solids)) {
      if (adaptive) BRepGProp::VolumeProperties(solids, props, accuracy, /*OnlyClosed=*/Standard_False);
      else BRepGProp::VolumeProperties(solids, props);
    } else if (TopExp_Explorer(shape_, TopAbs_FACE).More()) {
      if (adaptive) BRepGProp::SurfaceProperties(shape_, props, accuracy);
      else BRepGProp::SurfaceProperties(shape_, props);
    } else {
      // A shape of edges or vertices alone has neither volume nor area; that counts as success
      // with zeros.
      properties = {{0.0, 0.0, 0.0, 0.0}};
      return vek_long(VEK_OK);
    }
    const double mass = props.Mass();
    gp_Pnt centre(0.0, 0.0, 0.0);
    // Without mass there is no centre to speak of, so the origin is reported.
    if (mass != 0.0) centre = props.CentreOfMass();
    // The centre comes first and the mass last: a solid box of 2 by 3 by 4 with a corner at the
    // origin gives {1, 1.5, 2, 24}. The Booleans' volume check reads element 3.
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
    // Encoding goes to a local buffer first, so the caller's array is untouched when it fails.
    if (!EncodeShape(shape_, bytes)) return vek_long(VEK_NOT_AVAILABLE);
    data.assign(bytes.begin(), bytes.end());
    return vek_long(VEK_OK);
  });
}

const std::vector<shared_ptr<COcctFace>>& COcctBody::FaceObjects() {
  if (!facesBuilt_) {
    TopTools_IndexedMapOfShape faceMap;
    // The map holds a face once even where two solids share it, so it yields one face object.
    TopExp::MapShapes(shape_, TopAbs_FACE, faceMap);
    std::vector<shared_ptr<COcctFace>> faces;
    faces.reserve(faceMap.Extent());
    const shared_ptr<COcctBody> self = shared_from_this();
    // The map counts from 1 and the face objects from 0: six faces get the indices 0 to 5.
    for (int i = 1; i <= faceMap.Extent(); ++i)
      faces.push_back(vek::CreateObject<COcctFace>(self, i - 1, TopoDS::Face(faceMap(i))));
    // The list is swapped in when complete, so an exception during building leaves no partial list
    // behind.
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
    // Kept beside the objects so that EdgeObject can turn an edge into its position in the list.
    edgeMap_ = edgeMap;
    edges_.swap(edges);
    edgesBuilt_ = true;
  }
  return edges_;
}

shared_ptr<COcctEdge> COcctBody::EdgeObject(const TopoDS_Edge& edge) {
  // This call has to come before the lookup, because edgeMap_ is empty until the edge objects are
  // built.
  const std::vector<shared_ptr<COcctEdge>>& edges = EdgeObjects();
  const int index = edgeMap_.FindIndex(edge);
  // FindIndex gives 0 for an edge that is not in the map; a found index of 1 means edges[0].
  // Orientation plays no part, so a reversed edge finds the same object.
  if (index < 1 || index > static_cast<int>(edges.size())) return shared_ptr<COcctEdge>();
  return edges[index - 1];
}

vek_long COcctBody::GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) {
  return occt::Guarded([&] {
    const std::vector<shared_ptr<COcctFace>>& objects = FaceObjects();
    // The same objects are handed out at each call, so face handles from different calls can be
    // compared.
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
    // Uses the same classification as GetBodyKind, so the two answers agree.
    solid = occt::ClassifyShape(shape_) == eVEKBodySolid;
    return vek_long(VEK_OK);
  });
}

}  // namespace VEK_System
