/*
 * Builds solids with OCCT by one route: points from formulas or fixed numbers are interpolated
 * into B-splines, the curves are joined into wires, and the wires are lofted, revolved or pushed
 * into solids. HubWithBlades combines two of these by fusing TurnedHub with copies of Blade at
 * equal angles. A spline or loft that does not succeed comes back as a null handle or shape, which
 * the callers test before they use it.
 */
#include "tests/support/occt_shapes.h"

#include <cmath>
#include <utility>
#include <vector>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>

namespace vek_test {

namespace {

const double kPi = std::acos(-1.0);

// OCCT's array counts from 1, hence the shift of the index. With `closed` the curve is periodic
// and returns to the first point by itself, so callers must not repeat that point at the end.
// Neighbouring points must lie further apart than the tolerance 1e-7.
Handle(Geom_BSplineCurve) Interpolate(const std::vector<gp_Pnt>& points, bool closed) {
  Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) array->SetValue(static_cast<int>(i) + 1, points[i]);
  GeomAPI_Interpolate interpolation(array, closed, 1e-7);
  interpolation.Perform();
  return interpolation.IsDone() ? interpolation.Curve() : Handle(Geom_BSplineCurve)();
}

// A blade at angle `phi` from inside the hub out to radius 60, widest where it leaves the hub: four
// twisted airfoils, lofted into four B-spline faces and two planar ends.
TopoDS_Shape Blade(double phi) {
  const gp_XYZ out(std::cos(phi), std::sin(phi), 0);
  const gp_XYZ across(-std::sin(phi), std::cos(phi), 0);
  BRepOffsetAPI_ThruSections loft(/*isSolid=*/Standard_True, /*ruled=*/Standard_False);
  loft.SetMaxDegree(3);
  // Without this check OCCT does not realign the sections, so they must match as they are: each
  // has four edges, starts at theta = 0 and runs the same way round.
  loft.CheckCompatibility(Standard_False);
  const double chords[4] = {18, 30, 24, 16};
  for (int s = 0; s < 4; ++s) {
    // f takes 0, 1/3, 2/3 and 1, which puts the sections at distances 12, 28, 44 and 60 from the
    // axis and turns them from 1.1 down to 0.6 radians. The first lies between the hub's bore (5)
    // and its flank (16 to 23.5), so the fuse meets solid material there.
    const double f = s / 3.0;
    const double chord = chords[s];
    const double twist = 1.1 - 0.5 * f;
    std::vector<gp_Pnt> airfoil;
    for (int i = 0; i < 12; ++i) {
      const double theta = 2 * kPi * i / 12;
      // For chord 30, u runs from 15 to -15, while v is 3 at the top, -3 at the bottom and 1 at
      // both tips: the squared cosine bends the section.
      const double u = 0.5 * chord * std::cos(theta);
      const double v = 3.0 * std::sin(theta) + std::cos(theta) * std::cos(theta);
      airfoil.push_back(gp_Pnt((12.0 + 48.0 * f) * out + (u * std::cos(twist) - v * std::sin(twist)) * across +
                               gp_XYZ(0, 0, 10.0 + u * std::sin(twist) + v * std::cos(twist))));
    }
    const Handle(Geom_BSplineCurve) curve = Interpolate(airfoil, true);
    if (curve.IsNull()) return TopoDS_Shape();
    const double first = curve->FirstParameter();
    const double length = curve->LastParameter() - first;
    BRepBuilderAPI_MakeWire wire;
    // Four edges per section make the loft four side faces instead of one. The last edge ends at
    // the periodic curve's end, which is its first point, so the wire closes.
    for (int e = 0; e < 4; ++e)
      wire.Add(BRepBuilderAPI_MakeEdge(curve, first + length * e / 4, first + length * (e + 1) / 4).Edge());
    loft.AddWire(wire.Wire());
  }
  loft.Build();
  return loft.IsDone() ? loft.Shape() : TopoDS_Shape();
}

}  // namespace

TopoDS_Shape TurnedHub() {
  // The profile lies in the half plane y = 0. Each piece must start where the one before ended,
  // and the last must return to (6, 0), or there is no closed wire to make a face of.
  const auto at = [](double r, double z) { return gp_Pnt(r, 0, z); };
  BRepBuilderAPI_MakeWire profile;
  const auto line = [&](double r0, double z0, double r1, double z1) {
    profile.Add(BRepBuilderAPI_MakeEdge(at(r0, z0), at(r1, z1)).Edge());
  };
  const auto spline = [&](const std::vector<std::pair<double, double>>& points) {
    std::vector<gp_Pnt> placed;
    for (const auto& point : points) placed.push_back(at(point.first, point.second));
    const Handle(Geom_BSplineCurve) curve = Interpolate(placed, false);
    if (!curve.IsNull()) profile.Add(BRepBuilderAPI_MakeEdge(curve).Edge());
  };
  line(6, 0, 20, 0);
  spline({{20, 0}, {22.5, 3}, {23.5, 6}, {23.2, 10}});
  spline({{23.2, 10}, {22, 14}, {19.5, 17.5}, {16, 20}});
  line(16, 20, 6, 20);
  line(6, 20, 5, 19);
  line(5, 19, 5, 1);
  line(5, 1, 6, 0);
  if (!profile.IsDone()) return TopoDS_Shape();
  const TopoDS_Face section = BRepBuilderAPI_MakeFace(profile.Wire(), /*onlyPlane=*/Standard_True).Face();
  return BRepPrimAPI_MakeRevol(section, gp_Ax1(gp::Origin(), gp::DZ()), 2 * kPi).Shape();
}

TopoDS_Shape HubWithBlades(int blades) {
  TopTools_ListOfShape hub;
  hub.Append(TurnedHub());
  TopTools_ListOfShape tools;
  for (int b = 0; b < blades; ++b) {
    const TopoDS_Shape blade = Blade(2 * kPi * b / blades);
    if (blade.IsNull()) return TopoDS_Shape();
    tools.Append(blade);
  }
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(hub);
  fuse.SetTools(tools);
  fuse.Build();
  if (!fuse.IsDone() || fuse.HasErrors()) return TopoDS_Shape();
  // Merges neighbouring faces and edges that the fuse left apart though they share their geometry.
  fuse.SimplifyResult();
  return fuse.Shape();
}

TopoDS_Shape SlantedPrism() {
  std::vector<gp_Pnt> outline;
  for (int i = 0; i < 9; ++i) {
    const double theta = 2 * kPi * i / 9;
    // The radius is 13 at i = 0, 3 and 6 and 8.5 at the points between, so the outline has three
    // lobes, flattened in y by 0.6.
    const double radius = 10.0 + 3.0 * std::cos(3 * theta);
    outline.push_back(gp_Pnt(radius * std::cos(theta), 0.6 * radius * std::sin(theta), 0));
  }
  const Handle(Geom_BSplineCurve) curve = Interpolate(outline, true);
  if (curve.IsNull()) return TopoDS_Shape();
  const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(curve).Edge()).Wire();
  const TopoDS_Face base = BRepBuilderAPI_MakeFace(wire, /*onlyPlane=*/Standard_True).Face();
  return BRepPrimAPI_MakePrism(base, gp_Vec(6, -4, 15)).Shape();
}

bool WriteBrep(const TopoDS_Shape& shape, const std::string& path) { return BRepTools::Write(shape, path.c_str()); }

}  // namespace vek_test
