#include "bench/assembly_models.h"

#include <cmath>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

namespace vek_bench {

namespace {

// One unit's footprint and the grid's pitch (mm): the plates of a row abut, rows stand apart.
constexpr double kPlateX = 100.0;
constexpr double kPlateY = 60.0;
constexpr double kPitchX = kPlateX;
constexpr double kPitchY = 80.0;

// Heights: lower plate 0..10, upper plate 10..18, parts standing on the upper plate from 18.
constexpr double kLowerTop = 10.0;
constexpr double kUpperTop = 18.0;
// The shaft's axis: along x at y = 30, z = 45.
constexpr double kShaftY = 30.0;
constexpr double kShaftZ = 45.0;
constexpr double kShaftRadius = 5.0;
// Bolt 1 through the bracket's foot, bolt 2 through the bearing block.
constexpr double kBolt1[2] = {20.0, 30.0};
constexpr double kBolt1Radius = 4.0;
constexpr double kBolt2[2] = {75.0, 20.0};
constexpr double kBolt2Radius = 3.0;

TopoDS_Shape Cylinder(const gp_Pnt& base, const gp_Dir& axis, double radius, double height) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(base, axis), radius, height).Solid();
}

TopoDS_Shape VerticalHole(const double at[2], double radius, double bottom, double top) {
  return Cylinder(gp_Pnt(at[0], at[1], bottom - 1.0), gp::DZ(), radius, top - bottom + 2.0);
}

// `solid` less the tools; null when OCCT fails.
TopoDS_Shape Drill(const TopoDS_Shape& solid, const std::vector<TopoDS_Shape>& holes) {
  TopTools_ListOfShape arguments;
  arguments.Append(solid);
  TopTools_ListOfShape tools;
  for (const TopoDS_Shape& hole : holes) tools.Append(hole);
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(arguments);
  cut.SetTools(tools);
  cut.Build();
  if (!cut.IsDone() || cut.HasErrors()) return TopoDS_Shape();
  cut.SimplifyResult();
  TopExp_Explorer first(cut.Shape(), TopAbs_SOLID);
  return first.More() ? first.Current() : TopoDS_Shape();
}

// A head on a shank as one solid.
TopoDS_Shape Bolt(const double at[2], double radius, double shankBottom, double shankTop, double headRadius,
                  double headHeight) {
  const TopoDS_Shape shank = Cylinder(gp_Pnt(at[0], at[1], shankBottom), gp::DZ(), radius, shankTop - shankBottom);
  const TopoDS_Shape head = Cylinder(gp_Pnt(at[0], at[1], shankTop), gp::DZ(), headRadius, headHeight);
  BRepAlgoAPI_Fuse fuse(shank, head);
  if (!fuse.IsDone() || fuse.HasErrors()) return TopoDS_Shape();
  fuse.SimplifyResult();
  TopExp_Explorer first(fuse.Shape(), TopAbs_SOLID);
  return first.More() ? first.Current() : TopoDS_Shape();
}

// The bracket: an L profile in the xz plane (a foot on the upper plate, an upright at its left end)
// 30 wide in y, with a hole for bolt 1 in the foot and one for the shaft in the upright.
TopoDS_Shape Bracket() {
  BRepBuilderAPI_MakePolygon profile;
  const double points[6][2] = {{5, kUpperTop},      {40, kUpperTop}, {40, kUpperTop + 6},
                               {11, kUpperTop + 6}, {11, 58},        {5, 58}};
  for (const auto& point : points) profile.Add(gp_Pnt(point[0], 15.0, point[1]));
  profile.Close();
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(profile.Wire(), /*onlyPlane=*/Standard_True).Face();
  const TopoDS_Shape solid = BRepPrimAPI_MakePrism(face, gp_Vec(0, 30, 0)).Shape();
  TopExp_Explorer first(solid, TopAbs_SOLID);
  if (!first.More()) return TopoDS_Shape();
  return Drill(first.Current(), {VerticalHole(kBolt1, kBolt1Radius, kUpperTop, kUpperTop + 6),
                                 Cylinder(gp_Pnt(0, kShaftY, kShaftZ), gp::DX(), kShaftRadius, 20)});
}

std::vector<TopoDS_Shape> Unit() {
  std::vector<TopoDS_Shape> solids;
  const std::vector<TopoDS_Shape> plateHoles = {VerticalHole(kBolt1, kBolt1Radius, 0, kUpperTop),
                                                VerticalHole(kBolt2, kBolt2Radius, 0, kUpperTop)};
  solids.push_back(
      Drill(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(kPlateX, kPlateY, kLowerTop)).Solid(), plateHoles));
  solids.push_back(
      Drill(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, kLowerTop), gp_Pnt(kPlateX, kPlateY, kUpperTop)).Solid(), plateHoles));
  solids.push_back(Bracket());
  // The bearing block, with the shaft's bore along x and bolt 2's hole from top to bottom.
  solids.push_back(Drill(BRepPrimAPI_MakeBox(gp_Pnt(65, 15, kUpperTop), gp_Pnt(85, 45, 58)).Solid(),
                         {Cylinder(gp_Pnt(60, kShaftY, kShaftZ), gp::DX(), kShaftRadius, 30),
                          VerticalHole(kBolt2, kBolt2Radius, kUpperTop, 58)}));
  solids.push_back(Cylinder(gp_Pnt(0, kShaftY, kShaftZ), gp::DX(), kShaftRadius, 95));
  // Bolt 1: from the nut's bottom up through both plates and the foot, head on the foot.
  solids.push_back(Bolt(kBolt1, kBolt1Radius, -8, kUpperTop + 6, 7, 5));
  // The nut under the lower plate around bolt 1.
  solids.push_back(
      Drill(Cylinder(gp_Pnt(kBolt1[0], kBolt1[1], -8), gp::DZ(), 7, 8), {VerticalHole(kBolt1, kBolt1Radius, -8, 0)}));
  // Bolt 2: its end flush with the lower plate's bottom, head on the block.
  solids.push_back(Bolt(kBolt2, kBolt2Radius, 0, 58, 6, 4));
  for (const TopoDS_Shape& solid : solids)
    if (solid.IsNull()) return std::vector<TopoDS_Shape>();
  return solids;
}

}  // namespace

TopoDS_Shape ContactAssembly(int units) {
  try {
    const std::vector<TopoDS_Shape> unit = Unit();
    if (unit.empty() || units < 1) return TopoDS_Shape();
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(units))));
    BRep_Builder builder;
    TopoDS_Compound assembly;
    builder.MakeCompound(assembly);
    for (int u = 0; u < units; ++u) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(kPitchX * (u % columns), kPitchY * (u / columns), 0));
      // Independent copies, as a model file's separate parts.
      for (const TopoDS_Shape& solid : unit)
        builder.Add(assembly, BRepBuilderAPI_Transform(solid, move, /*copy=*/Standard_True).Shape());
    }
    return assembly;
  } catch (const Standard_Failure&) {
    return TopoDS_Shape();
  }
}

}  // namespace vek_bench
