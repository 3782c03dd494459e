/*
 * Answers queries on one face of a body: its area, box, surface, edges and plane normal. Area,
 * box, surface and edges are worked out on first request and kept, which relies on face_ staying
 * as constructed. The body is reached through a weak pointer, so the methods that use it also
 * handle a body that is gone.
 */
#include "system/occt_face.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/occt_body.h"
#include "system/occt_edge.h"
#include "system/occt_surface.h"
#include "system/occt_util.h"
#include "system/shape_box.h"

namespace VEK_System {

namespace {

// The option value that asks the tessellator for a finer angular deflection.
constexpr int kFinerAngleOption = 1;

}  // namespace

// owner_ repeats the body's address for identity tests, which need no lock on the weak pointer.
COcctFace::COcctFace(const shared_ptr<COcctBody>& body, int index, const TopoDS_Face& face)
    : body_(body), owner_(body.get()), index_(index), face_(face) {}

vek_long COcctFace::GetPlaneNormal(double normal[3]) {
  return occt::Guarded([&] {
    // A curved face returns VEK_OK with the normal untouched, so a caller must preset it to tell
    // the cases apart. IsPlanar also creates surface_, which the lines below dereference.
    if (!IsPlanar()) return vek_long(VEK_OK);
    gp_Dir direction;
    if (surface_->PlaneNormal(direction)) occt::ToArray(direction.XYZ(), normal);
    return vek_long(VEK_OK);
  });
}

vek_long COcctFace::GetArea(double& area) {
  return occt::Guarded([&] {
    if (!areaKnown_) {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(face_, props);
      // With the default unit density, the mass of a surface is its area.
      area_ = props.Mass();
      areaKnown_ = true;
    }
    area = area_;
    return vek_long(VEK_OK);
  });
}

bool COcctFace::Box(vek::Box& box) {
  // Two flags keep "not computed yet" apart from "has no box", so a face without a box is not
  // measured again. In that case the argument stays unchanged.
  if (!boxKnown_) {
    hasBox_ = occt::FaceBox(face_, box_);
    boxKnown_ = true;
  }
  if (hasBox_) box = box_;
  return hasBox_;
}

vek_long COcctFace::GetBox(double box[6]) {
  return occt::Guarded([&] {
    vek::Box found;
    if (!Box(found)) return vek_long(VEK_NOT_AVAILABLE);
    found.ToMinMax(box);
    return vek_long(VEK_OK);
  });
}

vek_long COcctFace::GetSurface(shared_ptr<IVEKTopolSurface>& surface) {
  return occt::Guarded([&] {
    if (!surface_) surface_ = vek::CreateObject<COcctSurface>(face_);
    surface = surface_;
    return vek_long(VEK_OK);
  });
}

vek_long COcctFace::MakeFaceBody(shared_ptr<IVEKTopolBody>& body) {
  return occt::Guarded([&] {
    // The sheet shares the face's geometry; kernel operations never modify a body's shape.
    const shared_ptr<COcctBody> sheet = MakeOcctBody(face_);
    if (!sheet) return vek_long(VEK_NOT_AVAILABLE);
    body = sheet;
    return vek_long(VEK_OK);
  });
}

vek_long COcctFace::GetBody(shared_ptr<IVEKTopolBody>& body) {
  const shared_ptr<COcctBody> owner = body_.lock();
  if (!owner) return VEK_NOT_AVAILABLE;
  body = owner;
  return VEK_OK;
}

vek_long COcctFace::GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& edges) {
  return occt::Guarded([&] {
    if (!edgesBuilt_) {
      // The body's own edge objects when the body is alive, so that a face and
      // its body hand out the same objects.
      const shared_ptr<COcctBody> owner = body_.lock();
      TopTools_IndexedMapOfShape edgeMap;
      // The map ignores orientation and keeps a repeated edge once: the side of a full cylinder
      // uses its seam twice, so its four edge uses give three objects.
      TopExp::MapShapes(face_, TopAbs_EDGE, edgeMap);
      std::vector<shared_ptr<COcctEdge>> objects;
      objects.reserve(edgeMap.Extent());
      for (int i = 1; i <= edgeMap.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edgeMap(i));
        shared_ptr<COcctEdge> object;
        if (owner) object = owner->EdgeObject(edge);
        if (!object) object = vek::CreateObject<COcctEdge>(edge);
        objects.push_back(object);
      }
      // The list is completed locally before it is stored and flagged; if building it throws, the
      // next call starts afresh.
      edges_.swap(objects);
      edgesBuilt_ = true;
    }
    edges.assign(edges_.begin(), edges_.end());
    return vek_long(VEK_OK);
  });
}

vek_long COcctFace::GetFaceTessellatorOption(int& option) {
  return occt::Guarded([&] {
    // Curved faces ask for a finer angular deflection; planes need none.
    option = IsPlanar() ? 0 : kFinerAngleOption;
    return vek_long(VEK_OK);
  });
}

bool COcctFace::IsPlanar() {
  if (!surface_) surface_ = vek::CreateObject<COcctSurface>(face_);
  // This tests the kind of surface, not its shape: a flat B-spline surface counts as curved.
  return surface_->Type() == GeomAbs_Plane;
}

}  // namespace VEK_System
