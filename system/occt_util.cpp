/*
 * Stateless functions that put OCCT shapes and geometry types into the kernel's own terms.
 * ClassifyShape and SplitIntoBodies both rely on the explorer's third argument, which skips
 * everything inside a given shape type, to tell loose faces, edges and vertices from those that
 * bound something larger. None of the functions catches exceptions, so a caller that must not
 * throw runs them inside Guarded.
 */
#include "system/occt_util.h"

#include <cmath>

#include <BRep_Builder.hxx>
#include <GeomLib.hxx>
#include <Precision.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pnt2d.hxx>

#include "system/kernel_builders.h"

namespace VEK_System {
namespace occt {

bool AllFinite(const double* values, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// Each flag asks for pieces not held by the next larger type, so a plain box has solids but no
// free faces, edges or vertices. A box with a loose edge beside it is mixed and gives
// eVEKBodyOther.
int ClassifyShape(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return eVEKBodyOther;
  const bool solids = TopExp_Explorer(shape, TopAbs_SOLID).More();
  const bool freeFaces = TopExp_Explorer(shape, TopAbs_FACE, TopAbs_SOLID).More();
  const bool freeEdges = TopExp_Explorer(shape, TopAbs_EDGE, TopAbs_FACE).More();
  const bool freeVertices = TopExp_Explorer(shape, TopAbs_VERTEX, TopAbs_EDGE).More();
  // One vertex on no edge rules out the three pure kinds, whatever else the shape holds.
  if (freeVertices) return eVEKBodyOther;
  if (solids) return (freeFaces || freeEdges) ? eVEKBodyOther : eVEKBodySolid;
  if (freeFaces) return freeEdges ? eVEKBodyOther : eVEKBodySheet;
  return freeEdges ? eVEKBodyWire : eVEKBodyOther;
}

vek_long SurfaceTypeCode(GeomAbs_SurfaceType type) {
  switch (type) {
    case GeomAbs_Plane:
      return eVEKSurfacePlane;
    case GeomAbs_Cylinder:
      return eVEKSurfaceCylinder;
    case GeomAbs_Cone:
      return eVEKSurfaceCone;
    case GeomAbs_Sphere:
      return eVEKSurfaceSphere;
    case GeomAbs_Torus:
      return eVEKSurfaceTorus;
    // The type alone decides: a surface of revolution counts as free form even if its shape
    // happens to be a cylinder.
    case GeomAbs_BezierSurface:
    case GeomAbs_BSplineSurface:
    case GeomAbs_SurfaceOfRevolution:
    case GeomAbs_SurfaceOfExtrusion:
    case GeomAbs_OffsetSurface:
      return eVEKSurfaceFreeForm;
    default:
      // A surface of no known kind may coincide with any other: only the kernel's common part can tell.
      return eVEKSurfaceAny;
  }
}

vek_long CurveKindCode(GeomAbs_CurveType type) {
  switch (type) {
    case GeomAbs_Line:
      return eVEKCurveLine;
    case GeomAbs_Circle:
      return eVEKCurveCircle;
    case GeomAbs_Ellipse:
      return eVEKCurveEllipse;
    case GeomAbs_BezierCurve:
    case GeomAbs_BSplineCurve:
    case GeomAbs_OffsetCurve:
      return eVEKCurveFreeForm;
    // Parabolas and hyperbolas end here too.
    default:
      return eVEKCurveOther;
  }
}

bool SurfaceNormal(const Handle(Geom_Surface) & surface, bool reversed, double u, double v, gp_Dir& normal) {
  if (surface.IsNull()) return false;
  // 0: from the first derivatives; 1: from higher ones at a singular point.
  if (GeomLib::NormEstim(surface, gp_Pnt2d(u, v), Precision::Confusion(), normal) > 1) return false;
  // The estimate follows the surface's own parametrisation, which knows nothing of the face's
  // orientation.
  if (reversed) normal.Reverse();
  return true;
}

// Solids come first, then sheets: two boxes plus three loose faces, two of them sharing an edge,
// give 2 + 2 = 4 bodies.
std::vector<TopoDS_Shape> SplitIntoBodies(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Shape> bodies;
  if (shape.IsNull()) return bodies;
  for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) bodies.push_back(solid.Current());

  BRep_Builder builder;
  TopoDS_Compound freeFaces;
  builder.MakeCompound(freeFaces);
  bool anyFreeFace = false;
  for (TopExp_Explorer face(shape, TopAbs_FACE, TopAbs_SOLID); face.More(); face.Next()) {
    builder.Add(freeFaces, face.Current());
    anyFreeFace = true;
  }
  if (!anyFreeFace) return bodies;
  TopTools_ListOfShape blocks;
  Builders().faceBlocks(freeFaces, blocks);
  for (TopTools_ListOfShape::Iterator block(blocks); block.More(); block.Next()) bodies.push_back(block.Value());
  return bodies;
}

TopoDS_Shape MergeSameDomain(const TopoDS_Shape& shape, Handle(BRepTools_History) & history) {
  ShapeUpgrade_UnifySameDomain unifier(shape, Standard_True, Standard_True, Standard_True);
  unifier.SetLinearTolerance(Precision::Confusion());
  unifier.SetAngularTolerance(Precision::Angular());
  // Keeps the unifier from modifying the shape passed in, whose topology other shapes may share.
  unifier.SetSafeInputMode(Standard_True);
  unifier.AllowInternalEdges(Standard_False);
  unifier.Build();
  // History and result exist only once Build has run.
  history = unifier.History();
  return unifier.Shape();
}

}  // namespace occt
}  // namespace VEK_System
