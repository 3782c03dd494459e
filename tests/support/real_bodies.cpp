/*
 * Builds test bodies through VEK_System's makers and wraps the kernel's out-parameter calls in
 * functions that return plain values and vectors. A failed call is recorded with ADD_FAILURE,
 * which marks the running test as failed without stopping it, so a caller still gets a result back
 * and must cope with a null body or an empty vector. The makers pass their body through Checked,
 * and FacesOf, EdgesOf and MeasureOf report a null body in the same way, while Combine needs a
 * target that is not null.
 */
#include "tests/support/real_bodies.h"

#include <cmath>

#include <gtest/gtest.h>

#include "object_model/boost_names.h"
#include "vek/system_helpers.h"

namespace vek_test {

namespace {

shared_ptr<IVEKTopolBody> Checked(const shared_ptr<IVEKTopolBody>& body, const char* what) {
  if (!body) ADD_FAILURE() << "the kernel made no " << what;
  return body;
}

}  // namespace

shared_ptr<IVEKTopolBody> RealBox(const Point3& min, const Point3& max) {
  return Checked(VEK_System::MakeBox(min.data(), max.data()), "box");
}

shared_ptr<IVEKTopolBody> RealUnitCube(const Point3& corner) {
  return RealBox(corner, {corner[0] + 1, corner[1] + 1, corner[2] + 1});
}

shared_ptr<IVEKTopolBody> RealCylinder(const Point3& base, const Point3& axis, double radius, double height) {
  return Checked(VEK_System::MakeCylinder(base.data(), axis.data(), radius, height), "cylinder");
}

shared_ptr<IVEKTopolBody> RealCone(const Point3& base, const Point3& axis, double r1, double r2, double height) {
  return Checked(VEK_System::MakeCone(base.data(), axis.data(), r1, r2, height), "cone");
}

shared_ptr<IVEKTopolBody> RealSphere(const Point3& centre, double radius) {
  return Checked(VEK_System::MakeSphere(centre.data(), radius), "sphere");
}

shared_ptr<IVEKTopolBody> RealWavySheet(double size, double wave) {
  // The grid is 9 by 9 points, 8 steps a side, so a size of 10 puts them 1.25 apart.
  const int n = 9;
  std::vector<std::vector<std::array<double, 3>>> rows(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = size * i / (n - 1);
      const double y = size * j / (n - 1);
      // The angles follow the indices, not x and y, so the same waves appear at any size; sine
      // times cosine stays within 1, which keeps each point within `wave` of zero.
      const double z = wave * std::sin(0.9 * i + 0.4) * std::cos(0.7 * j - 0.2);
      rows[static_cast<std::size_t>(i)].push_back({x, y, z});
    }
  return Checked(VEK_System::MakeSplineSheet(rows), "spline sheet");
}

shared_ptr<IVEKTopolBodyFactory> RealFactory() {
  shared_ptr<IVEKTopolBodyFactory> factory;
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  // The order matters: `services` is tested before it is used, and a factory still null after
  // VEK_OK counts as a failure too.
  if (!services || services->GetTopolBodyFactory(factory) != VEK_OK || !factory)
    ADD_FAILURE() << "no kernel body factory";
  return factory;
}

std::vector<shared_ptr<IVEKTopolFace>> FacesOf(const shared_ptr<IVEKTopolBody>& body) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (!body || body->GetFaces(faces) != VEK_OK) ADD_FAILURE() << "no faces";
  return std::vector<shared_ptr<IVEKTopolFace>>(faces.begin(), faces.end());
}

std::vector<shared_ptr<IVEKTopolEdge>> EdgesOf(const shared_ptr<IVEKTopolBody>& body) {
  vek_shared_array<shared_ptr<IVEKTopolEdge>> edges;
  if (!body || body->GetEdges(edges) != VEK_OK) ADD_FAILURE() << "no edges";
  return std::vector<shared_ptr<IVEKTopolEdge>>(edges.begin(), edges.end());
}

double MeasureOf(const shared_ptr<IVEKTopolBody>& body) {
  // The zeros make a null body measure 0 once its failure is recorded, so TotalMeasure can still
  // add it up.
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  if (!body || body->GetMassProperties(1.0, properties) != VEK_OK) ADD_FAILURE() << "no mass properties";
  return properties[3];
}

double TotalMeasure(const std::vector<shared_ptr<IVEKTopolBody>>& bodies) {
  double total = 0.0;
  for (const shared_ptr<IVEKTopolBody>& body : bodies) total += MeasureOf(body);
  return total;
}

std::vector<shared_ptr<IVEKTopolBody>> Combine(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                                               const std::vector<shared_ptr<IVEKTopolBody>>& tools, vek_long& error) {
  vek_shared_array<shared_ptr<IVEKTopolBody>> toolArray;
  toolArray.assign(tools.begin(), tools.end());
  vek_shared_array<shared_ptr<IVEKTopolBody>> results;
  // Cleared here, so whatever the caller had in `error` is gone before the kernel runs.
  error = 0;
  if (target->Boolean(operation, toolArray, error, results) != VEK_OK) ADD_FAILURE() << "Boolean refused";
  return std::vector<shared_ptr<IVEKTopolBody>>(results.begin(), results.end());
}

}  // namespace vek_test
