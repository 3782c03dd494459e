// Real kernel bodies for tests, built by the system module on OCCT.
#pragma once

#include <array>
#include <vector>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace vek_test {

using Point3 = std::array<double, 3>;

// An axis-aligned box between two corners.
shared_ptr<IVEKTopolBody> RealBox(const Point3& min, const Point3& max);
// The unit cube whose minimum corner is `corner`.
shared_ptr<IVEKTopolBody> RealUnitCube(const Point3& corner = {0, 0, 0});
// A cylinder standing on `base` along `axis`.
shared_ptr<IVEKTopolBody> RealCylinder(const Point3& base, const Point3& axis, double radius, double height);
// A cone or frustum standing on `base` along `axis`: radius r1 at the base, r2 at the top.
shared_ptr<IVEKTopolBody> RealCone(const Point3& base, const Point3& axis, double r1, double r2, double height);
shared_ptr<IVEKTopolBody> RealSphere(const Point3& centre, double radius);
// A free-form sheet: one B-spline face over the square from (0, 0) to (size, size) whose height
// swings in waves of up to `wave` either side of z = 0.
shared_ptr<IVEKTopolBody> RealWavySheet(double size, double wave);

// The kernel's body factory.
shared_ptr<IVEKTopolBodyFactory> RealFactory();

// A body's faces and edges, in the kernel's order.
std::vector<shared_ptr<IVEKTopolFace>> FacesOf(const shared_ptr<IVEKTopolBody>& body);
std::vector<shared_ptr<IVEKTopolEdge>> EdgesOf(const shared_ptr<IVEKTopolBody>& body);

// The volume of a solid or the area of a sheet (the fourth mass property).
double MeasureOf(const shared_ptr<IVEKTopolBody>& body);
// The sum of MeasureOf over bodies.
double TotalMeasure(const std::vector<shared_ptr<IVEKTopolBody>>& bodies);

// Runs the kernel's Boolean of `target` with `tools`; `error` gets the kernel's error output.
std::vector<shared_ptr<IVEKTopolBody>> Combine(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                                               const std::vector<shared_ptr<IVEKTopolBody>>& tools, vek_long& error);

}  // namespace vek_test
