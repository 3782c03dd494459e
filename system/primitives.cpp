// Kernel bodies from primitives, for hosts, tests and tools.
#include <cmath>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Precision.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>

#include "object_model/boost_names.h"
#include "system/kernel_builders.h"
#include "system/occt_body.h"
#include "system/occt_util.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

// Runs a maker of a shape; null when OCCT refuses the arguments.
template <class Make>
shared_ptr<IVEKTopolBody> Build(Make&& make) {
  // Stays null when make or MakeOcctBody throws; the code from Guarded is dropped because a null
  // body already tells the caller of the failure.
  shared_ptr<IVEKTopolBody> body;
  occt::Guarded([&] {
    body = MakeOcctBody(make());
    return vek_long(VEK_OK);
  });
  return body;
}

// The bound is strict and NaN or infinity fails: with Confusion at 1e-7, a length of 1e-7 is
// refused and 2e-7 passes.
bool Positive(double length) { return std::isfinite(length) && length > Precision::Confusion(); }

// The null tests must come first, as the later terms read the arrays. The axis need not have unit
// length, but one too short to give a direction is refused.
bool ValidAxis(const double base[3], const double axis[3]) {
  return base != nullptr && axis != nullptr && occt::AllFinite(base, 3) && occt::AllFinite(axis, 3) &&
         occt::ToXYZ(axis).Modulus() > Precision::Confusion();
}

// gp_Dir normalises, so (0, 0, 5) becomes (0, 0, 1). Only the origin and main axis are given; OCCT
// picks the X direction around it.
gp_Ax2 Frame(const double base[3], const double axis[3]) {
  return gp_Ax2(gp_Pnt(occt::ToXYZ(base)), gp_Dir(occt::ToXYZ(axis)));
}

}  // namespace

// Corners in the wrong order are refused, not swapped: min (0, 0, 0) with max (2, 3, -1) fails on
// z. An extent that overflows to infinity fails in Positive as well.
shared_ptr<IVEKTopolBody> MakeBox(const double min[3], const double max[3]) {
  if (min == nullptr || max == nullptr || !occt::AllFinite(min, 3) || !occt::AllFinite(max, 3))
    return shared_ptr<IVEKTopolBody>();
  for (int i = 0; i < 3; ++i)
    if (!Positive(max[i] - min[i])) return shared_ptr<IVEKTopolBody>();
  return Build([&] { return Builders().box(gp_Pnt(occt::ToXYZ(min)), gp_Pnt(occt::ToXYZ(max))); });
}

shared_ptr<IVEKTopolBody> MakeCylinder(const double base[3], const double axis[3], double radius, double height) {
  if (!ValidAxis(base, axis) || !Positive(radius) || !Positive(height)) return shared_ptr<IVEKTopolBody>();
  // Frame is called inside the lambda so that an exception from gp_Dir also ends as a null body.
  return Build([&] { return Builders().cylinder(Frame(base, axis), radius, height); });
}

shared_ptr<IVEKTopolBody> MakeCone(const double base[3], const double axis[3], double r1, double r2, double height) {
  // One radius may be 0, giving an apex: 2 and 0 pass. Equal radii, such as 2 and 2 or 0 and 0,
  // are refused by the difference test.
  if (!ValidAxis(base, axis) || !Positive(height) || !std::isfinite(r1) || !std::isfinite(r2) || r1 < 0.0 || r2 < 0.0 ||
      std::abs(r1 - r2) <= Precision::Confusion())
    return shared_ptr<IVEKTopolBody>();
  return Build([&] { return Builders().cone(Frame(base, axis), r1, r2, height); });
}

shared_ptr<IVEKTopolBody> MakeSphere(const double centre[3], double radius) {
  if (centre == nullptr || !occt::AllFinite(centre, 3) || !Positive(radius)) return shared_ptr<IVEKTopolBody>();
  return Build([&] { return Builders().sphere(gp_Pnt(occt::ToXYZ(centre)), radius); });
}

shared_ptr<IVEKTopolBody> MakeSplineSheet(const std::vector<std::vector<std::array<double, 3>>>& rows) {
  // The size test on rows guards the call to front(), which needs at least one row.
  if (rows.size() < 2 || rows.front().size() < 2) return shared_ptr<IVEKTopolBody>();
  for (const std::vector<std::array<double, 3>>& row : rows) {
    // The points must form a full grid, since the array below is rectangular: rows of 4, 4 and 3
    // points are refused.
    if (row.size() != rows.front().size()) return shared_ptr<IVEKTopolBody>();
    for (const std::array<double, 3>& point : row)
      if (!occt::AllFinite(point.data(), 3)) return shared_ptr<IVEKTopolBody>();
  }
  return Build([&] {
    // Both indices start at 1, so rows[0][0] goes to (1, 1), and 3 rows of 4 points fill 1..3 by
    // 1..4.
    TColgp_Array2OfPnt points(1, static_cast<int>(rows.size()), 1, static_cast<int>(rows.front().size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < rows[i].size(); ++j)
        points.SetValue(static_cast<int>(i) + 1, static_cast<int>(j) + 1, gp_Pnt(occt::ToXYZ(rows[i][j].data())));
    GeomAPI_PointsToBSplineSurface fit;
    // Interpolation makes the surface pass through the given points instead of merely near them.
    fit.Interpolate(points);
    if (!fit.IsDone()) return TopoDS_Shape();
    // Without a wire, the face takes the natural bounds of the whole surface.
    BRepBuilderAPI_MakeFace face(fit.Surface(), Precision::Confusion());
    return face.IsDone() ? TopoDS_Shape(face.Face()) : TopoDS_Shape();
  });
}

}  // namespace VEK_System
