#include "system/shape_box.h"

#include <algorithm>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomAbs_SurfaceType.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

namespace VEK_System {
namespace occt {

namespace {

bool Read(Bnd_Box& bounds, double box[6]) {
  if (bounds.IsVoid()) return false;
  bounds.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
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

}  // namespace

bool FaceBox(const TopoDS_Face& face, double box[6]) {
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

bool FreeEdgesAndVerticesBox(const TopoDS_Shape& shape, double box[6]) {
  Bnd_Box bounds;
  for (TopExp_Explorer edge(shape, TopAbs_EDGE, TopAbs_FACE); edge.More(); edge.Next())
    BRepBndLib::Add(edge.Current(), bounds, /*useTriangulation=*/Standard_False);
  for (TopExp_Explorer vertex(shape, TopAbs_VERTEX, TopAbs_EDGE); vertex.More(); vertex.Next())
    bounds.Add(BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())));
  bounds.SetGap(0.0);
  return Read(bounds, box);
}

void Widen(double box[6], const double other[6], bool& empty) {
  for (int i = 0; i < 3; ++i) {
    box[i] = empty ? other[i] : std::min(box[i], other[i]);
    box[i + 3] = empty ? other[i + 3] : std::max(box[i + 3], other[i + 3]);
  }
  empty = false;
}

}  // namespace occt
}  // namespace VEK_System
