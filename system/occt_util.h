// Helpers shared by the kernel objects built on OCCT: conversions,
// classification of shapes, surface normals and exception guards.
#pragma once

#include <exception>
#include <utility>

#include <GeomAbs_CurveType.hxx>
#include <GeomAbs_SurfaceType.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_XYZ.hxx>

#include "vek/kernel.h"

namespace VEK_System {
namespace occt {

inline void ToArray(const gp_XYZ& v, double out[3]) {
  out[0] = v.X();
  out[1] = v.Y();
  out[2] = v.Z();
}

inline gp_XYZ ToXYZ(const double v[3]) { return gp_XYZ(v[0], v[1], v[2]); }

// Whether all n values are finite numbers.
bool AllFinite(const double* values, int n);

// One of eVEKBodyKind: solids only, faces only, edges only, or anything else
// (empty or mixed).
int ClassifyShape(const TopoDS_Shape& shape);

vek_long SurfaceTypeCode(GeomAbs_SurfaceType type);
vek_long CurveKindCode(GeomAbs_CurveType type);

// The unit normal of `surface` at (u, v), turned when the face using the
// surface is reversed, so that it points out of the material. Falls back on
// higher derivatives at singular points (poles, apices). False when no normal
// can be estimated.
bool SurfaceNormal(const Handle(Geom_Surface) & surface, bool reversed, double u, double v, gp_Dir& normal);

// Runs `operation` (returning a result code) and turns every OCCT or standard
// exception into VEK_NOT_AVAILABLE: kernel operations never throw to callers.
template <class Operation>
vek_long Guarded(Operation&& operation) {
  try {
    return std::forward<Operation>(operation)();
  } catch (const Standard_Failure&) {
    return VEK_NOT_AVAILABLE;
  } catch (const std::exception&) {
    return VEK_NOT_AVAILABLE;
  }
}

}  // namespace occt
}  // namespace VEK_System

#include <vector>

#include <BRepTools_History.hxx>

namespace VEK_System {
namespace occt {

// The bodies a shape falls into: each solid on its own, then the faces that
// bound no solid, grouped into connected sheets (faces sharing edges).
// Edges and vertices on their own are left out.
std::vector<TopoDS_Shape> SplitIntoBodies(const TopoDS_Shape& shape);

// The shape with its coplanar pieces of faces and collinear pieces of edges merged, as the
// Boolean's simplification merges them; `history` gets the merging's history.
TopoDS_Shape MergeSameDomain(const TopoDS_Shape& shape, Handle(BRepTools_History) & history);

}  // namespace occt
}  // namespace VEK_System
