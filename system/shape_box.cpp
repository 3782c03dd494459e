#include "system/shape_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Adaptor3d_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomAbs_SurfaceType.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Pnt.hxx>
#include <gp_XYZ.hxx>

namespace VEK_System {
namespace occt {

namespace {

bool Read(Bnd_Box& bounds, vek::Box& box) {
  if (bounds.IsVoid()) return false;
  box = ToBox(bounds);
  return true;
}

// Inserts a knot in the middle of every span in one direction: the control net of the refined
// surface lies closer to it, so the box of its control points is tighter.
void HalveSpans(const Handle(Geom_BSplineSurface) & surface, bool inU) {
  const int count = inU ? surface->NbUKnots() : surface->NbVKnots();
  TColStd_Array1OfReal knots(1, count);
  if (inU) surface->UKnots(knots);
  else surface->VKnots(knots);
  TColStd_Array1OfReal middles(1, count - 1);
  TColStd_Array1OfInteger once(1, count - 1);
  for (int k = 1; k < count; ++k) {
    middles(k) = 0.5 * (knots(k) + knots(k + 1));
    once(k) = 1;
  }
  if (inU) surface->InsertUKnots(middles, once);
  else surface->InsertVKnots(middles, once);
}

// A B-spline surface lies within the hull of its control points, and so does the part of it that a
// face covers within the hull of the control points of that part. False when the face reaches past
// the surface's own bounds (where the surface is only continued).
bool SplineFaceBox(const TopoDS_Face& face, const BRepAdaptor_Surface& adaptor, Bnd_Box& bounds) {
  // Placed as the face is, and a copy of its own.
  const Handle(Geom_BSplineSurface) surface = Handle(Geom_BSplineSurface)::DownCast(adaptor.BSpline()->Copy());
  if (surface.IsNull()) return false;
  if (!surface->IsUPeriodic() && !surface->IsVPeriodic()) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    double first[2] = {0, 0};
    double last[2] = {0, 0};
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    surface->Bounds(first[0], last[0], first[1], last[1]);
    const double margin = Precision::PConfusion();
    if (u0 < first[0] - margin || u1 > last[0] + margin || v0 < first[1] - margin || v1 > last[1] + margin)
      return false;
    u0 = std::max(u0, first[0]);
    u1 = std::min(u1, last[0]);
    v0 = std::max(v0, first[1]);
    v1 = std::min(v1, last[1]);
    if (u1 - u0 > margin && v1 - v0 > margin) surface->Segment(u0, u1, v0, v1);
  }
  // A periodic surface keeps all of its control points: any parameter range covers the same points.
  HalveSpans(surface, true);
  HalveSpans(surface, false);
  for (int i = 1; i <= surface->NbUPoles(); ++i)
    for (int j = 1; j <= surface->NbVPoles(); ++j) bounds.Add(surface->Pole(i, j));
  return true;
}

// A box around a curve from its control points (around a conic: its centre and largest radius);
// false for other curves.
bool CurveBound(const Adaptor3d_Curve& curve, Bnd_Box& bounds) {
  switch (curve.GetType()) {
    case GeomAbs_BSplineCurve: {
      const Handle(Geom_BSplineCurve) spline = curve.BSpline();
      for (int i = 1; i <= spline->NbPoles(); ++i) bounds.Add(spline->Pole(i));
      return true;
    }
    case GeomAbs_BezierCurve: {
      const Handle(Geom_BezierCurve) bezier = curve.Bezier();
      for (int i = 1; i <= bezier->NbPoles(); ++i) bounds.Add(bezier->Pole(i));
      return true;
    }
    case GeomAbs_Circle:
    case GeomAbs_Ellipse: {
      const gp_Pnt centre = curve.GetType() == GeomAbs_Circle ? curve.Circle().Location() : curve.Ellipse().Location();
      const double radius = curve.GetType() == GeomAbs_Circle ? curve.Circle().Radius() : curve.Ellipse().MajorRadius();
      bounds.Update(centre.X() - radius, centre.Y() - radius, centre.Z() - radius, centre.X() + radius,
                    centre.Y() + radius, centre.Z() + radius);
      return true;
    }
    default:
      return false;
  }
}

// Turning the box `profile` about `axis` sweeps a solid that lies within a cylinder around the axis:
// as far from it as the farthest corner (the distance from a line is convex), between the corners'
// lowest and highest places along it.
void TurnedBound(const Bnd_Box& profile, const gp_Ax1& axis, Bnd_Box& bounds) {
  double low[3];
  double high[3];
  profile.Get(low[0], low[1], low[2], high[0], high[1], high[2]);
  const gp_XYZ origin = axis.Location().XYZ();
  const gp_XYZ direction = axis.Direction().XYZ();
  double radius = 0.0;
  double first = std::numeric_limits<double>::infinity();
  double last = -first;
  for (int k = 0; k < 8; ++k) {
    const gp_XYZ corner((k & 1) ? high[0] : low[0], (k & 2) ? high[1] : low[1], (k & 4) ? high[2] : low[2]);
    const gp_XYZ offset = corner - origin;
    const double along = offset.Dot(direction);
    radius = std::max(radius, (offset - along * direction).Modulus());
    first = std::min(first, along);
    last = std::max(last, along);
  }
  double min[3];
  double max[3];
  for (int i = 0; i < 3; ++i) {
    const double a = direction.Coord(i + 1);
    const double spread = radius * std::sqrt(std::max(0.0, 1.0 - a * a));
    const double from = origin.Coord(i + 1) + first * a;
    const double to = origin.Coord(i + 1) + last * a;
    min[i] = std::min(from, to) - spread;
    max[i] = std::max(from, to) + spread;
  }
  bounds.Update(min[0], min[1], min[2], max[0], max[1], max[2]);
}

// Moving the box `profile` by every offset between `from` and `to` sweeps a solid within the box of
// its corners at both ends.
void MovedBound(const Bnd_Box& profile, const gp_XYZ& from, const gp_XYZ& to, Bnd_Box& bounds) {
  double low[3];
  double high[3];
  profile.Get(low[0], low[1], low[2], high[0], high[1], high[2]);
  for (const gp_XYZ& offset : {from, to}) {
    bounds.Add(gp_Pnt(gp_XYZ(low[0], low[1], low[2]) + offset));
    bounds.Add(gp_Pnt(gp_XYZ(high[0], high[1], high[2]) + offset));
  }
}

// Whether `outer` holds `inner`; false for values that are not numbers.
bool Holds(const vek::Box& outer, const vek::Box& inner) {
  for (int i = 0; i < 3; ++i)
    if (!(outer.min[i] <= inner.min[i] && inner.max[i] <= outer.max[i])) return false;
  return true;
}

// How far `bound` reaches out of `box`, summed over its sides; its size when the box is empty. Not
// a number counts as furthest, so that the order stays one.
double Reach(const vek::Box& box, bool empty, const vek::Box& bound) {
  double reach = 0.0;
  for (int i = 0; i < 3; ++i)
    reach += empty ? bound.max[i] - bound.min[i]
                   : std::max(0.0, box.min[i] - bound.min[i]) + std::max(0.0, bound.max[i] - box.max[i]);
  return std::isnan(reach) ? std::numeric_limits<double>::infinity() : reach;
}

}  // namespace

bool FaceBoxBound(const TopoDS_Face& face, vek::Box& box) {
  if (face.IsNull()) return false;
  TopLoc_Location location;
  const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, location);
  if (surface.IsNull()) return false;
  const GeomAdaptor_Surface adaptor(surface);
  Bnd_Box local;
  switch (adaptor.GetType()) {
    case GeomAbs_BSplineSurface: {
      const Handle(Geom_BSplineSurface) spline = adaptor.BSpline();
      if ((spline->UDegree() == 1 && spline->NbUKnots() == 2) || (spline->VDegree() == 1 && spline->NbVKnots() == 2))
        return false;
      for (int i = 1; i <= spline->NbUPoles(); ++i)
        for (int j = 1; j <= spline->NbVPoles(); ++j) local.Add(spline->Pole(i, j));
      break;
    }
    case GeomAbs_SurfaceOfRevolution: {
      Bnd_Box profile;
      if (!CurveBound(*adaptor.BasisCurve(), profile)) return false;
      TurnedBound(profile, adaptor.AxeOfRevolution(), local);
      break;
    }
    case GeomAbs_SurfaceOfExtrusion: {
      // The curve moved along the direction over the face's range there (its edges' parameter
      // curves hold it).
      Bnd_Box profile;
      if (!CurveBound(*adaptor.BasisCurve(), profile)) return false;
      double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      const gp_XYZ direction = adaptor.Direction().XYZ();
      MovedBound(profile, v0 * direction, v1 * direction, local);
      break;
    }
    default:
      return false;
  }
  if (local.IsVoid()) return false;
  // Placed as the face: the box of the moved corners holds the moved box.
  double low[3];
  double high[3];
  local.Get(low[0], low[1], low[2], high[0], high[1], high[2]);
  Bnd_Box placed;
  for (int k = 0; k < 8; ++k)
    placed.Add(gp_Pnt((k & 1) ? high[0] : low[0], (k & 2) ? high[1] : low[1], (k & 4) ? high[2] : low[2])
                   .Transformed(location.Transformation()));
  if (!Read(placed, box)) return false;
  // Room for the optimiser's margin and for rounding in evaluating the surface.
  double size = 0.0;
  for (const double value : box.MinMax()) size = std::max(size, std::fabs(value));
  const double room = 10.0 * Precision::Confusion() + 1e-12 * size;
  box = box.Enlarged(room);
  return true;
}

bool ShapeBox(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces,
              const std::function<bool(std::size_t, vek::Box&)>& faceBox, vek::Box& box) {
  struct Bounded {
    std::size_t face;
    vek::Box bound;
    double reach;
  };
  bool empty = true;
  vek::Box part;
  std::vector<Bounded> bounded;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    Bounded entry{i, vek::Box(), 0.0};
    if (FaceBoxBound(faces[i], entry.bound)) bounded.push_back(entry);
    else if (faceBox(i, part)) Widen(box, part, empty);
  }
  if (FreeEdgesAndVerticesBox(shape, part)) Widen(box, part, empty);
  for (Bounded& entry : bounded) entry.reach = Reach(box, empty, entry.bound);
  std::stable_sort(bounded.begin(), bounded.end(),
                   [](const Bounded& a, const Bounded& b) { return a.reach > b.reach; });
  for (const Bounded& entry : bounded) {
    if (!empty && Holds(box, entry.bound)) continue;
    if (faceBox(entry.face, part)) Widen(box, part, empty);
  }
  return !empty;
}

bool ShapeBoxBound(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces,
                   const std::function<bool(std::size_t, vek::Box&)>& faceBox, vek::Box& box) {
  bool empty = true;
  vek::Box part;
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (FaceBoxBound(faces[i], part) || faceBox(i, part)) Widen(box, part, empty);
  if (FreeEdgesAndVerticesBox(shape, part)) Widen(box, part, empty);
  return !empty;
}

bool FaceBox(const TopoDS_Face& face, vek::Box& box) {
  if (face.IsNull() || BRep_Tool::Surface(face).IsNull()) return false;
  const BRepAdaptor_Surface adaptor(face, /*restriction=*/Standard_False);
  Bnd_Box bounds;
  switch (adaptor.GetType()) {
    case GeomAbs_Plane:
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_Sphere:
    case GeomAbs_Torus:
    case GeomAbs_BezierSurface:
      // Exact (a plane through its edges), or the hull of a Bezier surface's control points.
      BRepBndLib::Add(face, bounds, /*useTriangulation=*/Standard_False);
      // The gap holds the shape's tolerances, left out like everywhere else.
      bounds.SetGap(0.0);
      return Read(bounds, box);
    case GeomAbs_BSplineSurface:
      if (SplineFaceBox(face, adaptor, bounds)) return Read(bounds, box);
      break;
    default:
      break;
  }
  // OCCT's cheap box of other surfaces (revolution, extrusion, offset, ...) only samples them, so
  // they get the optimal box; the optimiser's small margin stays, for what it might miss.
  bounds.SetVoid();
  BRepBndLib::AddOptimal(face, bounds, /*useTriangulation=*/Standard_False, /*useShapeTolerance=*/Standard_False);
  return Read(bounds, box);
}

bool FreeEdgesAndVerticesBox(const TopoDS_Shape& shape, vek::Box& box) {
  Bnd_Box bounds;
  for (TopExp_Explorer edge(shape, TopAbs_EDGE, TopAbs_FACE); edge.More(); edge.Next())
    BRepBndLib::Add(edge.Current(), bounds, /*useTriangulation=*/Standard_False);
  for (TopExp_Explorer vertex(shape, TopAbs_VERTEX, TopAbs_EDGE); vertex.More(); vertex.Next())
    bounds.Add(BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())));
  bounds.SetGap(0.0);
  return Read(bounds, box);
}

vek::Box ToBox(const Bnd_Box& bounds) {
  vek::Box box;
  bounds.Get(box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]);
  return box;
}

void Widen(vek::Box& box, const vek::Box& other, bool& empty) {
  if (empty) box = other;
  else box.Widen(other);
  empty = false;
}

}  // namespace occt
}  // namespace VEK_System
