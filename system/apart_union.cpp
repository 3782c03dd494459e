#include "system/apart_union.h"

#include <algorithm>
#include <numeric>

#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "system/occt_util.h"

namespace VEK_System {

namespace {

// The root of a shape's group, with the paths halved on the way.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t s) {
  while (parent[s] != s) s = parent[s] = parent[parent[s]];
  return s;
}

}  // namespace

Bnd_Box NearnessBox(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, Standard_False);
  if (box.IsVoid()) return box;
  // The general Boolean joins shapes whose sub-shapes lie within the sum of their tolerances and a
  // little more (boxes of tolerance 1e-7 up to 3e-7 apart): widened by twice the largest tolerance
  // and the kernel's confusion, the boxes of any shapes it may join meet.
  const double tolerance = std::max(BRep_Tool::MaxTolerance(shape, TopAbs_VERTEX), box.GetGap());
  box.SetGap(2.0 * tolerance + Precision::Confusion());
  return box;
}

namespace {

// One solid, with the boxes of its faces made when first asked for: most solids whose boxes meet
// also touch, and one pair of faces whose boxes meet settles it.
class Solid {
 public:
  explicit Solid(const TopoDS_Shape& shape) : shape_(shape), box_(NearnessBox(shape)) {}

  const Bnd_Box& Box() const { return box_; }

  // Whether every face has a finite box, so that the boxes can tell.
  bool FacesBounded() {
    Faces();
    return !unbounded_;
  }

  // The boxes of the faces that reach into `region`.
  std::vector<const Bnd_Box*> FacesIn(const Bnd_Box& region) {
    std::vector<const Bnd_Box*> in;
    for (const Bnd_Box& face : Faces())
      if (!face.IsOut(region)) in.push_back(&face);
    return in;
  }

  // Whether the solid holds `other`'s first vertex (inside or on its boundary); true when that
  // cannot be told.
  bool MayHold(const TopoDS_Shape& other) {
    TopExp_Explorer vertex(other, TopAbs_VERTEX);
    if (!vertex.More()) return true;
    const gp_Pnt point = BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current()));
    if (box_.IsOut(point) || SomeRayLeavesFreely(point)) return false;
    // The kernel's classifier casts rays against every face: dear on a solid of many faces.
    BRepClass3d_SolidClassifier classifier(shape_, point, Precision::Confusion());
    return classifier.State() != TopAbs_OUT;
  }

  const TopoDS_Shape& Shape() const { return shape_; }

 private:
  const std::vector<Bnd_Box>& Faces() {
    if (faces_.empty())
      for (TopExp_Explorer face(shape_, TopAbs_FACE); face.More(); face.Next()) {
        faces_.push_back(NearnessBox(face.Current()));
        if (faces_.back().IsVoid() || faces_.back().IsOpen()) unbounded_ = true;
      }
    if (faces_.empty()) unbounded_ = true;
    return faces_;
  }

  // Whether a ray from the point along one of the axes meets no face's box: it leaves the solid
  // without crossing its boundary, so the point lies outside.
  bool SomeRayLeavesFreely(const gp_Pnt& point) {
    const double at[3] = {point.X(), point.Y(), point.Z()};
    for (int axis = 0; axis < 3; ++axis)
      for (const bool up : {true, false}) {
        bool met = false;
        for (const Bnd_Box& face : Faces()) {
          double min[3], max[3];
          face.Get(min[0], min[1], min[2], max[0], max[1], max[2]);
          bool across = up ? max[axis] >= at[axis] : min[axis] <= at[axis];
          for (int k = 0; k < 3 && across; ++k)
            if (k != axis) across = min[k] <= at[k] && at[k] <= max[k];
          if (across) {
            met = true;
            break;
          }
        }
        if (!met) return true;
      }
    return false;
  }

  TopoDS_Shape shape_;
  Bnd_Box box_;
  std::vector<Bnd_Box> faces_;
  bool unbounded_ = false;  // a face without a finite box: nothing can be told from the boxes
};

// Two solids whose boxes meet lie apart when no face of one comes near a face of the other and
// neither holds the other: their boundaries do not meet, so one holding a vertex of the other is
// the only way left for them to share volume.
bool LieApart(Solid& a, Solid& b) {
  if (!a.FacesBounded() || !b.FacesBounded()) return false;
  const std::vector<const Bnd_Box*> facesOfA = a.FacesIn(b.Box());
  const std::vector<const Bnd_Box*> facesOfB = b.FacesIn(a.Box());
  for (const Bnd_Box* faceOfA : facesOfA)
    for (const Bnd_Box* faceOfB : facesOfB)
      if (!faceOfA->IsOut(*faceOfB)) return false;
  return !a.MayHold(b.Shape()) && !b.MayHold(a.Shape());
}

}  // namespace

std::vector<std::vector<std::size_t>> ApartGroups(const std::vector<TopoDS_Shape>& shapes) {
  std::vector<Solid> solids;
  solids.reserve(shapes.size());
  for (const TopoDS_Shape& shape : shapes) {
    // A solid that holds edges or faces inside it is left to the general Boolean, which drops them.
    if (shape.IsNull() || shape.ShapeType() != TopAbs_SOLID || occt::ClassifyShape(shape) != eVEKBodySolid) return {};
    solids.emplace_back(shape);
    if (solids.back().Box().IsVoid() || solids.back().Box().IsOpen()) return {};
  }
  // Sweep along x: a box meets only boxes that start before it ends.
  std::vector<std::size_t> byStart(shapes.size());
  std::iota(byStart.begin(), byStart.end(), std::size_t{0});
  const auto start = [&](std::size_t s) { return solids[s].Box().CornerMin().X(); };
  std::sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) { return start(a) < start(b); });
  std::vector<std::size_t> parent(shapes.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (std::size_t i = 0; i < byStart.size(); ++i) {
    const std::size_t s = byStart[i];
    const double end = solids[s].Box().CornerMax().X();
    for (std::size_t j = i + 1; j < byStart.size() && start(byStart[j]) <= end; ++j) {
      const std::size_t other = byStart[j];
      if (Root(parent, s) == Root(parent, other) || solids[s].Box().IsOut(solids[other].Box())) continue;
      if (!LieApart(solids[s], solids[other])) parent[Root(parent, s)] = Root(parent, other);
    }
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> groupOfRoot(shapes.size(), shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    std::size_t& group = groupOfRoot[Root(parent, s)];
    if (group == shapes.size()) {
      group = groups.size();
      groups.emplace_back();
    }
    groups[group].push_back(s);
  }
  return groups;
}

bool SolidsLieApart(const std::vector<TopoDS_Shape>& shapes) {
  return !shapes.empty() && ApartGroups(shapes).size() == shapes.size();
}

}  // namespace VEK_System
