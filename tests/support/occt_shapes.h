// Shapes made with OCCT itself, for tests that hold the kernel against OCCT: a turned hub with
// free-form blades, small enough to make and mesh in a moment.
#pragma once

#include <string>

#include <TopoDS_Shape.hxx>

namespace vek_test {

// A hub turned about z: a bore (cylinder), chamfers (cones), flat ends (planes), and a bulging
// flank of two B-spline edges (surfaces of revolution) that reaches out furthest.
TopoDS_Shape TurnedHub();

// The hub with `blades` lofted B-spline blades standing in it, reaching far past it and cutting its
// flank into pieces: one solid of trimmed B-spline faces and pieces of surfaces of revolution.
TopoDS_Shape HubWithBlades(int blades);

// A prism on a closed B-spline profile, pushed along a slanted direction: its sides are one surface
// of extrusion, its ends are planar.
TopoDS_Shape SlantedPrism();

// Writes the shape to a BREP file; false when OCCT cannot.
bool WriteBrep(const TopoDS_Shape& shape, const std::string& path);

}  // namespace vek_test
