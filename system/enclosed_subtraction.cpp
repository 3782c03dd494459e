#include "system/enclosed_subtraction.h"

#include <algorithm>
#include <cmath>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomAbs_SurfaceType.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include "system/apart_union.h"
#include "system/occt_util.h"

namespace VEK_System {

namespace {

struct Extent {
  double min[3];
  double max[3];
};

// The extent of the target's vertices when it is one solid of one shell of six planar faces that
// fills that extent: an axis-aligned box, convex, which holds everything inside its extent.
bool BoxSolidExtent(const TopoDS_Shape& target, Extent& extent) {
  if (target.ShapeType() != TopAbs_SOLID) return false;
  TopTools_IndexedMapOfShape shells, faces, vertices;
  TopExp::MapShapes(target, TopAbs_SHELL, shells);
  TopExp::MapShapes(target, TopAbs_FACE, faces);
  TopExp::MapShapes(target, TopAbs_VERTEX, vertices);
  if (shells.Extent() != 1 || faces.Extent() != 6 || vertices.Extent() != 8) return false;
  for (int f = 1; f <= faces.Extent(); ++f)
    if (BRepAdaptor_Surface(TopoDS::Face(faces(f)), Standard_False).GetType() != GeomAbs_Plane) return false;
  for (int k = 0; k < 3; ++k) {
    extent.min[k] = HUGE_VAL;
    extent.max[k] = -HUGE_VAL;
  }
  for (int v = 1; v <= vertices.Extent(); ++v) {
    const gp_Pnt point = BRep_Tool::Pnt(TopoDS::Vertex(vertices(v)));
    const double xyz[3] = {point.X(), point.Y(), point.Z()};
    for (int k = 0; k < 3; ++k) {
      extent.min[k] = std::min(extent.min[k], xyz[k]);
      extent.max[k] = std::max(extent.max[k], xyz[k]);
    }
  }
  const double boxVolume =
      (extent.max[0] - extent.min[0]) * (extent.max[1] - extent.min[1]) * (extent.max[2] - extent.min[2]);
  GProp_GProps props;
  BRepGProp::VolumeProperties(target, props);
  return boxVolume > 0.0 && std::fabs(props.Mass() - boxVolume) <= 1e-9 * boxVolume;
}

// The tool's box, widened as far as the general Boolean may join it with another shape; false for
// a tool that is not one solid.
bool ToolBox(const TopoDS_Shape& tool, Bnd_Box& box) {
  if (tool.IsNull() || tool.ShapeType() != TopAbs_SOLID) return false;
  box = NearnessBox(tool);
  return !box.IsVoid() && !box.IsOpen();
}

// Whether the solid is bounded by one shell (one with a void of its own would hold a piece of the
// box apart from the rest) and holds nothing else (edges inside it, which the general Boolean drops).
bool OneCleanShell(const TopoDS_Shape& tool) {
  TopTools_IndexedMapOfShape shells;
  TopExp::MapShapes(tool, TopAbs_SHELL, shells);
  return shells.Extent() == 1 && occt::ClassifyShape(tool) == eVEKBodySolid;
}

// The box lies inside the extent with `room` to spare on every side.
bool Inside(const Bnd_Box& box, const Extent& extent, double room) {
  double min[3], max[3];
  box.Get(min[0], min[1], min[2], max[0], max[1], max[2]);
  for (int k = 0; k < 3; ++k)
    if (!(min[k] - extent.min[k] > room && extent.max[k] - max[k] > room)) return false;
  return true;
}

}  // namespace

bool ToolsWellInsideBox(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools) {
  Extent extent = {{0, 0, 0}, {0, 0, 0}};
  if (tools.empty() || target.IsNull() || !BoxSolidExtent(target, extent)) return false;
  const double size =
      std::max({extent.max[0] - extent.min[0], extent.max[1] - extent.min[1], extent.max[2] - extent.min[2]});
  const double room = 1e-6 * size;
  for (const TopoDS_Shape& tool : tools) {
    Bnd_Box box;
    if (!ToolBox(tool, box) || !Inside(box, extent, room)) return false;
  }
  return SolidsLieApart(tools);
}

bool SubtractEnclosedSolids(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools, TopoDS_Shape& result) {
  if (!std::all_of(tools.begin(), tools.end(), OneCleanShell) || !ToolsWellInsideBox(target, tools)) return false;
  BRep_Builder builder;
  TopoDS_Solid solid;
  builder.MakeSolid(solid);
  for (TopExp_Explorer shell(target, TopAbs_SHELL); shell.More(); shell.Next()) builder.Add(solid, shell.Current());
  // Each tool's boundary bounds a void, facing into it.
  for (const TopoDS_Shape& tool : tools)
    for (TopExp_Explorer shell(tool, TopAbs_SHELL); shell.More(); shell.Next())
      builder.Add(solid, shell.Current().Reversed());
  result = solid;
  return true;
}

}  // namespace VEK_System
