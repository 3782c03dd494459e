/*
 * Builds solid models with OCCT for the benchmarks and hands a benchmark a model file to run on.
 * The builders lay out points and primitives from fixed formulas; a step they find failed comes
 * back as a null shape, which ChooseModelFile turns into an error message. Free-form solids pass
 * from point rings through SplineLoop and Loft. RunOnModel ties the rest together: ChooseModelFile
 * takes the file named on the command line or writes the first entry of BuiltInModels to the
 * temporary folder, the callback runs on that path, and RemoveMadeModel then deletes a file made
 * here.
 */
#include "bench/bench_models.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>

namespace vek_bench {

namespace {

// A closed wire through the points, cut into `edges` edges of one periodic B-spline curve.
TopoDS_Wire SplineLoop(const std::vector<gp_Pnt>& points, int edges) {
  // OCCT arrays count from 1 here, hence the shift by one. A periodic interpolation closes the
  // curve from the last point back to the first itself, so callers must not repeat the first point
  // at the end.
  Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) array->SetValue(static_cast<int>(i) + 1, points[i]);
  GeomAPI_Interpolate interpolation(array, /*periodic=*/Standard_True, 1e-7);
  interpolation.Perform();
  if (!interpolation.IsDone()) return TopoDS_Wire();
  const Handle(Geom_BSplineCurve) curve = interpolation.Curve();
  const double first = curve->FirstParameter();
  const double length = curve->LastParameter() - first;
  BRepBuilderAPI_MakeWire wire;
  // The edges take equal spans of the curve's parameter, not equal lengths. Each starts at the
  // parameter where the one before it ends, which lets the wire join them in this order.
  for (int e = 0; e < edges; ++e)
    wire.Add(BRepBuilderAPI_MakeEdge(curve, first + length * e / edges, first + length * (e + 1) / edges).Edge());
  return wire.Wire();
}

const double kPi = std::acos(-1.0);

// A solid lofted smoothly (cubic across the sections) through closed sections, each the closed
// curve through its points cut into `edges` edges: that many B-spline side faces and two caps.
TopoDS_Shape Loft(const std::vector<std::vector<gp_Pnt>>& sections, int edges) {
  BRepOffsetAPI_ThruSections loft(/*isSolid=*/Standard_True, /*ruled=*/Standard_False);
  loft.SetMaxDegree(3);
  // With the compatibility check off, OCCT does not re-cut or re-align the wires. The sections
  // must therefore already match: the same number of edges, and points that start at the same
  // place and run the same way round.
  loft.CheckCompatibility(Standard_False);
  for (const std::vector<gp_Pnt>& section : sections) {
    const TopoDS_Wire wire = SplineLoop(section, edges);
    if (wire.IsNull()) return TopoDS_Shape();
    loft.AddWire(wire);
  }
  loft.Build();
  // A loft can be built and still be invalid, for instance where it crosses itself, so the result
  // is checked before a benchmark gets it.
  if (!loft.IsDone() || !BRepCheck_Analyzer(loft.Shape()).IsValid()) return TopoDS_Shape();
  return loft.Shape();
}

// Only groups the shapes: nothing is fused, so parts that touch or overlap remain separate solids.
TopoDS_Compound Compound(const std::vector<TopoDS_Shape>& shapes) {
  BRep_Builder builder;
  TopoDS_Compound all;
  builder.MakeCompound(all);
  for (const TopoDS_Shape& shape : shapes) builder.Add(all, shape);
  return all;
}

// One solid of 402 faces: 400 B-spline side faces lofted through six wavy rings, two planar caps.
TopoDS_Shape FreeFormPart() {
  const int sections = 6;
  const int edges = 400;
  // Two points for each edge, 800 per ring, enough to follow the finest ripple below, which has 37
  // waves round the ring (about 21 points a wave).
  const int points = 2 * edges;
  std::vector<std::vector<gp_Pnt>> rings(sections);
  for (int s = 0; s < sections; ++s) {
    const double z = 70.0 * s / (sections - 1);
    for (int i = 0; i < points; ++i) {
      const double a = 2 * kPi * i / points;
      // The ripples add up to at most 13.8 against a base radius of 40, so r stays positive and
      // the points of a ring go round the axis exactly once. The terms in s shift the waves from
      // ring to ring, which bends the side faces along z too.
      const double r = 40.0 + 6.0 * std::sin(5 * a + 0.7 * s) + 3.0 * std::cos(11 * a - 0.3 * s) +
                       4.0 * std::sin(0.5 * s) + 0.8 * std::sin(37 * a + s);
      rings[s].push_back(gp_Pnt(r * std::cos(a), r * std::sin(a), z));
    }
  }
  return Loft(rings, edges);
}

// A rotor of 24 twisted blades (each a solid of 8 B-spline faces and two caps) around a hub.
TopoDS_Shape Blades() {
  const int blades = 24;
  const int sections = 5;
  const int points = 40;
  std::vector<TopoDS_Shape> parts = {BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -20), gp::DZ()), 12.0, 40.0).Solid()};
  for (int b = 0; b < blades; ++b) {
    const double phi = 2 * kPi * b / blades;
    // d points outward along the blade and t along the direction of rotation; with z they form the
    // frame in which each airfoil is placed.
    const gp_XYZ d(std::cos(phi), std::sin(phi), 0);
    const gp_XYZ t(-std::sin(phi), std::cos(phi), 0);
    std::vector<std::vector<gp_Pnt>> airfoils(sections);
    for (int s = 0; s < sections; ++s) {
      // From root to tip rho runs from 11 to 59, the chord from 14 to 8, the thickness factor from
      // 2.2 to 1.0 and the twist from 0.9 to 0.3 radians. The root section's plane is 11 from the
      // axis, less than the hub's radius of 12, so blade and hub overlap.
      const double rho = 11.0 + 12.0 * s;
      const double chord = 14.0 - 1.5 * s;
      const double thickness = 2.2 - 0.3 * s;
      const double twist = 0.9 - 0.15 * s;
      for (int i = 0; i < points; ++i) {
        const double theta = 2 * kPi * i / points;
        const double u = 0.5 * chord * std::cos(theta);
        // The factor with cos(theta) makes the end at positive u fuller than the other. The
        // squared cosine lifts both ends by 0.8 and leaves the middle alone, which curves the
        // section.
        const double v =
            thickness * std::sin(theta) * (1.0 + 0.35 * std::cos(theta)) + 0.8 * std::cos(theta) * std::cos(theta);
        const double across = u * std::cos(twist) - v * std::sin(twist);
        const double up = u * std::sin(twist) + v * std::cos(twist);
        airfoils[s].push_back(gp_Pnt(rho * d + across * t + gp_XYZ(0, 0, up)));
      }
    }
    const TopoDS_Shape blade = Loft(airfoils, 8);
    if (blade.IsNull()) return TopoDS_Shape();
    parts.push_back(blade);
  }
  return Compound(parts);
}

// A plate with a grid of 32 holes, and pins on it: 12 cylinders, 12 cones and 6 spheres.
TopoDS_Shape Simple() {
  TopTools_ListOfShape plate;
  plate.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(200, 120, 10)).Solid());
  TopTools_ListOfShape holes;
  // Eight columns and four rows. The cylinders reach from z = -2 to 12, past both sides of the 10
  // thick plate, so no end face coincides with a plate face. Radii grow from 4.0 to 7.1 while
  // centres are at least 22 apart, so the holes never meet.
  for (int i = 0; i < 32; ++i)
    holes.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20.0 + 22.0 * (i % 8), 20.0 + 27.0 * (i / 8), -2), gp::DZ()),
                                          4.0 + 0.1 * i, 14)
                     .Solid());
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(plate);
  cut.SetTools(holes);
  cut.Build();
  if (!cut.IsDone() || cut.HasErrors()) return TopoDS_Shape();
  std::vector<TopoDS_Shape> parts = {cut.Shape()};
  // The pins stand on the plate's top at z = 10 without being fused to it. A cone's top radius is
  // at most 2.1 against 4.0 below, as OCCT's cone needs two different radii.
  for (int i = 0; i < 12; ++i) {
    parts.push_back(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(31.0 + 15.0 * i, 8, 10), gp::DZ()), 3.0, 20.0 + i).Solid());
    parts.push_back(
        BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(31.0 + 15.0 * i, 112, 10), gp::DZ()), 4.0, 1.0 + 0.1 * i, 15.0).Solid());
  }
  // The largest sphere has radius 11 and its centre at z = 25, so its lowest point is at 14, above
  // the plate; centres 28 apart keep neighbours from touching.
  for (int i = 0; i < 6; ++i) parts.push_back(BRepPrimAPI_MakeSphere(gp_Pnt(30.0 + 28.0 * i, 60, 25), 6.0 + i).Solid());
  return Compound(parts);
}

// Posts tilted about a diagonal standing in a plate, balls above them and four twisted lofted tubes
// crossing the posts: slanted solids whose boxes meet far more often than they do, and free-form
// tubes against elementary posts.
TopoDS_Shape Slanted() {
  std::vector<TopoDS_Shape> parts = {BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(120, 120, 6)).Solid()};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const gp_Pnt foot(12.0 + 24.0 * i, 12.0 + 24.0 * j, 6.0);
      gp_Trsf tilt;
      // The turn of 0.5 radians is about a horizontal axis through the foot on the plate's top.
      // The post starts 3 below the foot, and even at the largest radius, 3.8, its tilted base
      // lies between about z = 1.5 and 5.2, wholly inside the plate.
      tilt.SetRotation(gp_Ax1(foot, gp_Dir(1, 1, 0)), 0.5);
      const TopoDS_Shape post =
          BRepPrimAPI_MakeCylinder(gp_Ax2(foot.Translated(gp_Vec(0, 0, -3)), gp::DZ()), 3.0 + 0.2 * i, 25.0).Solid();
      parts.push_back(BRepBuilderAPI_Transform(post, tilt, /*copy=*/Standard_True).Shape());
      if ((i + j) % 2 == 0)
        parts.push_back(BRepPrimAPI_MakeSphere(gp_Pnt(20.0 + 24.0 * i, 4.0 + 24.0 * j, 45), 5.0).Solid());
    }
  for (int k = 0; k < 4; ++k) {
    std::vector<std::vector<gp_Pnt>> sections(6);
    for (int s = 0; s < 6; ++s) {
      const double x = 10.0 + 20.0 * s;
      // The twist is added only where a point is placed, not in the radius, so point p sits on the
      // same part of the three-lobed outline in every section. The outline turns by 2 radians from
      // one end to the other.
      const double twist = 0.4 * s + k;
      for (int p = 0; p < 12; ++p) {
        const double a = 2 * kPi * p / 12;
        const double r = 4.0 + 1.5 * std::cos(3 * a);
        sections[s].push_back(gp_Pnt(x, 20.0 + 26.0 * k + r * std::cos(a + twist), 20.0 + r * std::sin(a + twist)));
      }
    }
    // A single edge per section gives each tube one side face that closes on itself.
    const TopoDS_Shape tube = Loft(sections, 1);
    if (tube.IsNull()) return TopoDS_Shape();
    parts.push_back(tube);
  }
  return Compound(parts);
}

// The hub of the fan: turned about z from a profile of lines (a bore, its chamfers, flat ends:
// a cylinder, cones, planes) and B-spline edges (surfaces of revolution): a rim, a flank of three
// edges that the blades cut through, and a rounded shoulder of two.
TopoDS_Shape FanHub() {
  // The profile lies in the plane y = 0 with x as the radius. Its edges must be added end to end,
  // since each new edge has to connect to the wire built so far.
  const auto at = [](double r, double z) { return gp_Pnt(r, 0, z); };
  BRepBuilderAPI_MakeWire profile;
  const auto line = [&](double r0, double z0, double r1, double z1) {
    profile.Add(BRepBuilderAPI_MakeEdge(at(r0, z0), at(r1, z1)).Edge());
  };
  // A B-spline edge from (r0, z0) to (r1, z1) through the points between.
  const auto spline = [&](const std::vector<std::pair<double, double>>& points) {
    Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
      array->SetValue(static_cast<int>(i) + 1, at(points[i].first, points[i].second));
    GeomAPI_Interpolate interpolation(array, /*periodic=*/Standard_False, 1e-7);
    interpolation.Perform();
    if (interpolation.IsDone()) profile.Add(BRepBuilderAPI_MakeEdge(interpolation.Curve()).Edge());
  };
  // The outline runs outward along the bottom, up the flank, over the shoulder and back down the
  // bore. Each spline begins at the point where the last ended, but is interpolated on its own, so
  // the joints share a position and no tangent is imposed. The radius never falls below 10, which
  // keeps the profile off the axis it is turned about.
  line(11.5, 0, 31, 0);
  spline({{31, 0}, {32.2, 0.7}, {32.8, 1.7}, {33, 3}});
  spline({{33, 3}, {33.2, 6}, {33.1, 8}, {32.8, 10.5}});
  spline({{32.8, 10.5}, {32.4, 13}, {31.8, 15.5}, {31, 18}});
  spline({{31, 18}, {30, 20.5}, {28.8, 23}, {26, 27}});
  spline({{26, 27}, {25, 28.3}, {23.2, 29.1}, {21, 29.6}});
  spline({{21, 29.6}, {19.6, 29.9}, {18, 30}});
  line(18, 30, 11.5, 30);
  line(11.5, 30, 10, 28.5);
  line(10, 28.5, 10, 1.5);
  line(10, 1.5, 11.5, 0);
  if (!profile.IsDone()) return TopoDS_Shape();
  const TopoDS_Face section = BRepBuilderAPI_MakeFace(profile.Wire(), /*onlyPlane=*/Standard_True).Face();
  return BRepPrimAPI_MakeRevol(section, gp_Ax1(gp::Origin(), gp::DZ()), 2 * kPi).Shape();
}

// A fan blade from inside the hub out to its tip: twisted, swept airfoils lofted into eight B-spline
// faces and a planar tip.
TopoDS_Shape FanBlade(double phi) {
  const int sections = 6;
  const int points = 24;
  const gp_XYZ d(std::cos(phi), std::sin(phi), 0);
  const gp_XYZ t(-std::sin(phi), std::cos(phi), 0);
  std::vector<std::vector<gp_Pnt>> airfoils(sections);
  for (int s = 0; s < sections; ++s) {
    // f goes from 0 at the root to 1 at the tip; the divisor is a double so that the division is
    // not an integer one.
    const double f = s / (sections - 1.0);
    // The root plane is 17 from the axis, between the bore's radius of 10 and the flank's of about
    // 33, so a blade starts inside the hub and cannot reach the bore. The chord is widest partway
    // out: 30 at the root, 34.8 at f = 0.4, 24 at the tip.
    const double rho = 17.0 + 53.0 * f;
    const double chord = 30.0 + 24.0 * f - 30.0 * f * f;
    const double thickness = 5.0 - 2.5 * f;
    const double stagger = 1.1 - 0.4 * f;
    const double sweep = 5.0 * f * f;
    for (int i = 0; i < points; ++i) {
      const double theta = 2 * kPi * i / points;
      const double u = 0.5 * chord * std::cos(theta);
      const double v = thickness * std::sin(theta) * (1.0 + 0.4 * std::cos(theta)) +
                       (1.5 + 0.8 * f) * std::cos(theta) * std::cos(theta);
      const double across = u * std::cos(stagger) - v * std::sin(stagger) + sweep;
      const double up = u * std::sin(stagger) + v * std::cos(stagger);
      airfoils[s].push_back(gp_Pnt(rho * d + across * t + gp_XYZ(0, 0, 15.0 + up)));
    }
  }
  return Loft(airfoils, 8);
}

// A fan as one solid of some 270 faces: blades trimmed by the hub they stand in and splitting its
// flank, kidney pockets (surfaces of extrusion) and drilled, countersunk holes (cones, cylinders)
// in the hub's back, their rims rounded (tori).
TopoDS_Shape Fan() {
  const int blades = 11;
  const TopoDS_Shape hub = FanHub();
  if (hub.IsNull()) return TopoDS_Shape();
  TopTools_ListOfShape arguments;
  arguments.Append(hub);
  TopTools_ListOfShape bladeShapes;
  for (int b = 0; b < blades; ++b) {
    const TopoDS_Shape blade = FanBlade(2 * kPi * b / blades);
    if (blade.IsNull()) return TopoDS_Shape();
    bladeShapes.Append(blade);
  }
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(arguments);
  fuse.SetTools(bladeShapes);
  fuse.Build();
  if (!fuse.IsDone() || fuse.HasErrors()) return TopoDS_Shape();
  // Merges neighbouring faces and edges that lie on the same geometry and were split by the fuse.
  fuse.SimplifyResult();
  TopoDS_Shape fan = fuse.Shape();

  TopTools_ListOfShape tools;
  // Three kidney pockets in the back: closed B-spline outlines of nine edges, extruded.
  for (int k = 0; k < 3; ++k) {
    const double a0 = 2 * kPi * k / 3;
    std::vector<gp_Pnt> outline;
    // The outer arc runs forwards at radius 27 and the loop below runs backwards at radius 16, so
    // the 24 points trace one closed loop without crossing. The outline lies at z = -1 and is
    // extruded by 14, which cuts 13 deep into a hub 30 high.
    for (int i = 0; i < 12; ++i) {
      const double a = a0 - 0.35 + 0.7 * i / 11;
      outline.push_back(gp_Pnt(27 * std::cos(a), 27 * std::sin(a), -1));
    }
    for (int i = 0; i < 12; ++i) {
      const double a = a0 + 0.3 - 0.6 * i / 11;
      outline.push_back(gp_Pnt(16 * std::cos(a), 16 * std::sin(a), -1));
    }
    const TopoDS_Wire wire = SplineLoop(outline, 9);
    if (wire.IsNull()) return TopoDS_Shape();
    const TopoDS_Face floor = BRepBuilderAPI_MakeFace(wire, /*onlyPlane=*/Standard_True).Face();
    tools.Append(BRepPrimAPI_MakePrism(floor, gp_Vec(0, 0, 14)).Shape());
  }
  // Six countersunk blind holes and twelve chamfered drilled ones in the back.
  const auto at = [](double r, double a, double z) { return gp_Pnt(r * std::cos(a), r * std::sin(a), z); };
  for (int k = 0; k < 6; ++k) {
    // The half step puts these holes at 30, 90, 150 degrees and so on, between the pockets, which
    // are centred on 0, 120 and 240 degrees and reach about 20 degrees to either side.
    const double a = 2 * kPi * (k + 0.5) / 6;
    // Four tools stacked along z make one hole: a lead-in below the back face, the countersink
    // narrowing from 2.8 to 1.6, the bore down to z = 14 and a pointed end at 15. Each begins
    // where the one before ends, with the same radius.
    tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(at(21, a, -2), gp::DZ()), 2.8, 2).Solid());
    tools.Append(BRepPrimAPI_MakeCone(gp_Ax2(at(21, a, 0), gp::DZ()), 2.8, 1.6, 1.2).Solid());
    tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(at(21, a, 1.2), gp::DZ()), 1.6, 12.8).Solid());
    tools.Append(BRepPrimAPI_MakeCone(gp_Ax2(at(21, a, 14), gp::DZ()), 1.6, 0.0, 1.0).Solid());
  }
  for (int k = 0; k < 12; ++k) {
    const double a = 2 * kPi * (k + 0.5) / 12;
    // The cone begins outside the hub, at z = -1, and has narrowed from 2.6 to 1.6 where it passes
    // the back face, so the visible rim has radius 1.6. The bore starts at 0.5, just before the
    // cone ends at 0.6, so the two overlap.
    tools.Append(BRepPrimAPI_MakeCone(gp_Ax2(at(29, a, -1), gp::DZ()), 2.6, 1.0, 1.6).Solid());
    tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(at(29, a, 0.5), gp::DZ()), 1.0, 6).Solid());
    tools.Append(BRepPrimAPI_MakeCone(gp_Ax2(at(29, a, 6.5), gp::DZ()), 1.0, 0.0, 0.6).Solid());
  }
  TopTools_ListOfShape solid;
  solid.Append(fan);
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(solid);
  cut.SetTools(tools);
  cut.Build();
  if (!cut.IsDone() || cut.HasErrors()) return TopoDS_Shape();
  fan = cut.Shape();

  // Round the holes' rims in the back face, where a cone meets the plane: tori.
  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
  TopExp::MapShapesAndAncestors(fan, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  BRepFilletAPI_MakeFillet fillet(fan);
  // The map is indexed from 1. Edges without exactly two entries in their face list are skipped,
  // because the test below compares one pair of faces.
  for (int i = 1; i <= edgeFaces.Extent(); ++i) {
    const TopTools_ListOfShape& faces = edgeFaces(i);
    if (faces.Extent() != 2) continue;
    const GeomAbs_SurfaceType first = BRepAdaptor_Surface(TopoDS::Face(faces.First())).GetType();
    const GeomAbs_SurfaceType last = BRepAdaptor_Surface(TopoDS::Face(faces.Last())).GetType();
    // Only the two surface types are compared, not the edge's position, so the chamfers of the
    // hub's bore, cones that meet its flat ends, are rounded as well. A new cone on a flat face
    // would be picked up too.
    if ((first == GeomAbs_Plane && last == GeomAbs_Cone) || (first == GeomAbs_Cone && last == GeomAbs_Plane))
      fillet.Add(0.3, TopoDS::Edge(edgeFaces.FindKey(i)));
  }
  fillet.Build();
  if (!fillet.IsDone()) return TopoDS_Shape();
  fan = fillet.Shape();
  if (!BRepCheck_Analyzer(fan).IsValid()) return TopoDS_Shape();
  return fan;
}

// Takes the text by value because it lowers its case in place, so "Part.STEP" matches ".step". The
// tail is compared as it is and must be given in lower case.
bool EndsWith(std::string text, const std::string& tail) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The list is built on the first call and lives as long as the program, so the reference stays
// valid. It holds functions rather than shapes, so listing the models builds none of them. The
// first entry is the one ChooseModelFile makes by default; reordering changes that.
const std::vector<BenchModel>& BuiltInModels() {
  static const std::vector<BenchModel> models = {
      {"freeform-part", "one solid of 400 B-spline faces lofted through wavy rings, and two planar caps", FreeFormPart},
      {"blades", "24 lofted blades of 10 faces each (8 B-spline) around a cylinder hub", Blades},
      {"simple", "a plate with 32 holes, 12 cylinders, 12 cones and 6 spheres", Simple},
      {"slanted", "a plate with 25 tilted posts, 13 balls above them and 4 twisted lofted tubes across", Slanted},
      {"fan", "one solid: 11 lofted blades trimmed by a turned hub, extruded pockets, drilled holes, rounded rims",
       Fan},
  };
  return models;
}

bool WriteModel(const TopoDS_Shape& shape, const std::string& path, std::string& error) {
  // Removes the printers of OCCT's default messenger so that its messages do not mix with a
  // benchmark's output. This lasts for the rest of the process, not just for this call.
  Message::DefaultMessenger()->ChangePrinters().Clear();
  bool written = false;
  try {
    // The file's ending chooses the format. With any other ending nothing is written and the call
    // fails through the same error as a failed write.
    if (EndsWith(path, ".brep") || EndsWith(path, ".brp")) {
      written = BRepTools::Write(shape, path.c_str());
    } else if (EndsWith(path, ".step") || EndsWith(path, ".stp")) {
      STEPControl_Writer writer;
      written = writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
                writer.Write(path.c_str()) == IFSelect_RetDone;
    }
  } catch (const Standard_Failure&) {
    written = false;
  }
  if (!written) error = "cannot write the model file " + path;
  return written;
}

// On success `made` tells the caller whether the file was created here and has to be removed. On
// failure it is false and `error` holds the reason.
bool ChooseModelFile(const std::string& argument, std::string& path, bool& made, std::string& error) {
  made = false;
  if (!argument.empty()) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(argument, status)) {
      error = "no model file at " + argument;
      return false;
    }
    path = argument;
    return true;
  }
  const BenchModel& model = BuiltInModels().front();
  const TopoDS_Shape shape = model.make();
  if (shape.IsNull()) {
    error = std::string("OCCT could not make the model ") + model.name;
    return false;
  }
  // The process id keeps benchmarks that run at the same time from writing over each other's file.
  path = (std::filesystem::temp_directory_path() /
          (std::string("vek-bench-") + model.name + "-" + std::to_string(::getpid()) + ".brep"))
             .string();
  if (!WriteModel(shape, path, error)) return false;
  made = true;
  return true;
}

// The flag protects a file the user named, which must survive the run. A failed removal is
// ignored, so it cannot change the benchmark's result.
void RemoveMadeModel(const std::string& path, bool made) {
  std::error_code ignored;
  if (made) std::filesystem::remove(path, ignored);
}

// Only the first argument is read here. The callback's return value becomes the exit status; 1 is
// returned without calling it when there is no model to run on.
int RunOnModel(int argc, char** argv, const char* program, const std::function<int(const std::string& path)>& run) {
  std::string path;
  bool made = false;
  std::string error;
  if (!ChooseModelFile(argc > 1 ? argv[1] : "", path, made, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  const int status = run(path);
  RemoveMadeModel(path, made);
  return status;
}

}  // namespace vek_bench
