// Surfaces of faces: types, parameters, evaluation and projection.
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"

namespace {

using namespace vek_test;

// Builds simple bodies with known geometry and compares what their faces' surfaces report with
// values worked out by hand. SurfaceOf, TypeOf and FaceOfType lead from a body to the surface
// under test. The parameter tests read planes, cylinders, cones and spheres directly, while the
// projection tests feed the two parameters found by Project into Evaluate and expect the same
// point back. Normals are expected to point out of the material throughout.
const double kPi = std::acos(-1.0);

shared_ptr<IVEKTopolSurface> SurfaceOf(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolSurface> surface;
  // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
  // After a failure the pointer is returned as it stands.
  EXPECT_EQ(face->GetSurface(surface), VEK_OK);
  return surface;
}

vek_long TypeOf(const shared_ptr<IVEKTopolFace>& face) {
  vek_long type = 0;
  EXPECT_EQ(SurfaceOf(face)->GetSurfaceType(type), VEK_OK);
  return type;
}

// The first face of the body with a surface of this type.
shared_ptr<IVEKTopolFace> FaceOfType(const shared_ptr<IVEKTopolBody>& body, vek_long type) {
  for (const auto& face : FacesOf(body))
    if (TypeOf(face) == type) return face;
  // Marks the test as failed but does not end it; the null returned below is for the caller to
  // check.
  ADD_FAILURE() << "no face of type " << type;
  return shared_ptr<IVEKTopolFace>();
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(KernelSurface, PrimitivesHaveTheirSurfaceTypes) {
  struct Case {
    shared_ptr<IVEKTopolBody> body;
    std::map<vek_long, int> types;
  };
  const Case cases[] = {
      {RealUnitCube(), {{eVEKSurfacePlane, 6}}},
      {RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1), {{eVEKSurfacePlane, 2}, {eVEKSurfaceCylinder, 1}}},
      {RealCone({0, 0, 0}, {0, 0, 1}, 2, 1, 1), {{eVEKSurfacePlane, 2}, {eVEKSurfaceCone, 1}}},
      {RealSphere({0, 0, 0}, 1), {{eVEKSurfaceSphere, 1}}},
  };
  for (const Case& c : cases) {
    std::map<vek_long, int> types;
    // A missing key starts at 0, so this counts faces by type. Comparing whole maps also rejects a
    // type that the case does not list.
    for (const auto& face : FacesOf(c.body)) ++types[TypeOf(face)];
    EXPECT_EQ(types, c.types);
  }
}

TEST(KernelSurface, PlaneNormalsPointOutOfTheMaterial) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  const double centre[3] = {0.5, 1.0, 1.5};
  for (const auto& face : FacesOf(box)) {
    double normal[3] = {0, 0, 0};
    ASSERT_EQ(face->GetPlaneNormal(normal), VEK_OK);
    EXPECT_NEAR(Dot(normal, normal), 1.0, 1e-12);
    double bounds[6];
    ASSERT_EQ(face->GetBox(bounds), VEK_OK);
    // From the body's centre to the centre of the face's box. For the face at x = 1 that is (1, 1,
    // 1.5) - (0.5, 1, 1.5) = (0.5, 0, 0).
    const double outward[3] = {(bounds[0] + bounds[3]) / 2 - centre[0], (bounds[1] + bounds[4]) / 2 - centre[1],
                               (bounds[2] + bounds[5]) / 2 - centre[2]};
    // The product of a unit normal with this vector equals the vector's length only if both point
    // the same way. At x = 1 it must be 0.5; a normal turned inward would give -0.5.
    EXPECT_NEAR(Dot(normal, outward), std::sqrt(Dot(outward, outward)), 1e-12);

    double planeNormal[3] = {0, 0, 0};
    // Starts off every face of the box, so a point that is never written fails the check below.
    double point[3] = {9, 9, 9};
    ASSERT_EQ(SurfaceOf(face)->GetPlane(planeNormal, point), VEK_OK);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(planeNormal[k], normal[k]);
    // GetPlane may give any point of the plane, so the test only asks that the way from a corner
    // of the face's box to that point has no part along the normal.
    const double offset[3] = {point[0] - bounds[0], point[1] - bounds[1], point[2] - bounds[2]};
    EXPECT_NEAR(Dot(offset, normal), 0.0, 1e-12);
  }
}

TEST(KernelSurface, CylinderGivesAxisPointAndRadius) {
  const shared_ptr<IVEKTopolBody> body = RealCylinder({1, 2, 3}, {0, 0, 1}, 0.5, 2.0);
  const shared_ptr<IVEKTopolFace> face = FaceOfType(body, eVEKSurfaceCylinder);
  ASSERT_TRUE(face);
  double axis[3] = {0, 0, 0};
  double origin[3] = {0, 0, 0};
  double radius = 0;
  ASSERT_EQ(SurfaceOf(face)->GetCylinder(axis, origin, radius), VEK_OK);
  // Either direction of the axis is accepted. The height of the origin is not checked, as any
  // point on the axis describes the same cylinder.
  EXPECT_NEAR(std::abs(axis[2]), 1.0, 1e-12);
  EXPECT_NEAR(origin[0], 1.0, 1e-12);
  EXPECT_NEAR(origin[1], 2.0, 1e-12);
  EXPECT_NEAR(radius, 0.5, 1e-12);

  // Other parameter queries refuse; the plane query and the plane normal leave their outputs alone.
  double centre[3];
  EXPECT_EQ(SurfaceOf(face)->GetSphere(centre, radius), VEK_NOT_AVAILABLE);
  // The sevens show whether the outputs were touched. Both plane queries return VEK_OK on a
  // cylinder, so a caller cannot tell from the result alone that a face is plane.
  double normal[3] = {7, 7, 7};
  double point[3] = {7, 7, 7};
  EXPECT_EQ(SurfaceOf(face)->GetPlane(normal, point), VEK_OK);
  EXPECT_EQ(face->GetPlaneNormal(normal), VEK_OK);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(normal[k], 7);
    EXPECT_EQ(point[k], 7);
  }
}

TEST(KernelSurface, ConeGivesApexAxisIntoTheOpeningRadiusAndSemiAngle) {
  struct Case {
    double r1, r2;
    // The apex is where the radius reaches 0, and the axis points from there into the cone. Radii
    // 2 and 1 over a height of 1 reach 0 at z = 2, with the cone opening downward: -1. Radii 1 and
    // 2 reach it at z = -1, opening upward: 1. Radii 1 and 0 end in the apex itself at z = 1.
    double apexZ, axisZ;
  };
  // Base at z = 0, top at z = 1, radii shrinking or growing by 1: a semi-angle of 45 degrees.
  const Case cases[] = {{2, 1, 2, -1}, {1, 2, -1, 1}, {1, 0, 1, -1}};
  for (const Case& c : cases) {
    const shared_ptr<IVEKTopolFace> face = FaceOfType(RealCone({0, 0, 0}, {0, 0, 1}, c.r1, c.r2, 1), eVEKSurfaceCone);
    ASSERT_TRUE(face);
    double axis[3] = {0, 0, 0};
    double apex[3] = {0, 0, 0};
    double s1 = 0;
    double s2 = 0;
    ASSERT_EQ(SurfaceOf(face)->GetCone(axis, apex, s1, s2), VEK_OK);
    EXPECT_NEAR(axis[2], c.axisZ, 1e-12) << c.r1 << " " << c.r2;
    EXPECT_NEAR(apex[0], 0.0, 1e-12);
    EXPECT_NEAR(apex[1], 0.0, 1e-12);
    EXPECT_NEAR(apex[2], c.apexZ, 1e-12);
    EXPECT_NEAR(s2, kPi / 4, 1e-12);
    EXPECT_GT(s1, 0.0);
  }
}

TEST(KernelSurface, SphereGivesCentreAndRadius) {
  // A sphere has a single face, so the first one is the whole surface.
  const shared_ptr<IVEKTopolFace> face = FacesOf(RealSphere({1, -2, 3}, 2.5)).front();
  double centre[3] = {0, 0, 0};
  double radius = 0;
  ASSERT_EQ(SurfaceOf(face)->GetSphere(centre, radius), VEK_OK);
  EXPECT_DOUBLE_EQ(centre[0], 1);
  EXPECT_DOUBLE_EQ(centre[1], -2);
  EXPECT_DOUBLE_EQ(centre[2], 3);
  EXPECT_DOUBLE_EQ(radius, 2.5);
}

TEST(KernelSurface, ProjectThenEvaluateGivesTheClosestPointAndOutwardNormal) {
  struct Case {
    shared_ptr<IVEKTopolBody> body;
    vek_long type;
    double point[3];
    double closest[3];
    double normal[3];
  };
  // The point (6, 1, 1) lies 5 from the sphere's centre along x, and the radius 2 puts the closest
  // point at (3, 1, 1). The point (0, -3, 2) lies 3 from the cylinder's axis; radius 1 gives (0,
  // -1, 2), its height kept because it is within 0 to 4.
  const Case cases[] = {
      {RealSphere({1, 1, 1}, 2), eVEKSurfaceSphere, {6, 1, 1}, {3, 1, 1}, {1, 0, 0}},
      {RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 4), eVEKSurfaceCylinder, {0, -3, 2}, {0, -1, 2}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    const shared_ptr<IVEKTopolSurface> surface = SurfaceOf(FaceOfType(c.body, c.type));
    boost::array<double, 5> projected;
    ASSERT_EQ(surface->Project(c.point[0], c.point[1], c.point[2], projected), VEK_OK);
    // Project gives the two surface parameters first and then the closest point, in elements 2 to
    // 4.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(projected[2 + k], c.closest[k], 1e-9);
    boost::array<double, 6> values;
    // Two vectors of three numbers each, one after the other: one derivative per parameter.
    double derivatives[6];
    ASSERT_EQ(surface->Evaluate(projected[0], projected[1], derivatives, values), VEK_OK);
    for (int k = 0; k < 3; ++k) {
      // Evaluate gives the point in elements 0 to 2 and the unit normal in 3 to 5.
      EXPECT_NEAR(values[k], c.closest[k], 1e-9);
      EXPECT_NEAR(values[3 + k], c.normal[k], 1e-9);
    }
    // The derivatives are tangent to the surface.
    EXPECT_NEAR(Dot(derivatives, &values[3]), 0.0, 1e-9);
    EXPECT_NEAR(Dot(derivatives + 3, &values[3]), 0.0, 1e-9);
  }
}

TEST(KernelSurface, EvaluatedNormalsOfBoxFacesMatchTheirPlaneNormals) {
  for (const auto& face : FacesOf(RealBox({0, 0, 0}, {1, 2, 3}))) {
    double normal[3] = {0, 0, 0};
    ASSERT_EQ(face->GetPlaneNormal(normal), VEK_OK);
    double bounds[6];
    ASSERT_EQ(face->GetBox(bounds), VEK_OK);
    const shared_ptr<IVEKTopolSurface> surface = SurfaceOf(face);
    boost::array<double, 5> projected;
    // The middle of the face's box lies on the plane face itself, so the projection finds
    // parameters inside the face.
    ASSERT_EQ(surface->Project((bounds[0] + bounds[3]) / 2, (bounds[1] + bounds[4]) / 2, (bounds[2] + bounds[5]) / 2,
                               projected),
              VEK_OK);
    boost::array<double, 6> values;
    // Null is accepted for the derivatives when only the point and the normal are wanted.
    ASSERT_EQ(surface->Evaluate(projected[0], projected[1], nullptr, values), VEK_OK);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[3 + k], normal[k], 1e-12);
  }
}

TEST(KernelSurface, SphereNormalAtThePoleIsDefined) {
  const shared_ptr<IVEKTopolSurface> surface = SurfaceOf(FacesOf(RealSphere({0, 0, 0}, 1)).front());
  boost::array<double, 6> values;
  // At the second parameter pi / 2 the circles of latitude shrink to a point and the derivative
  // around them is zero. The cross product of the derivatives therefore has no direction there,
  // yet a normal along z is expected.
  ASSERT_EQ(surface->Evaluate(0.0, kPi / 2, nullptr, values), VEK_OK);
  EXPECT_NEAR(values[2], 1.0, 1e-12);
  EXPECT_NEAR(values[5], 1.0, 1e-9);
}

TEST(KernelFace, CurvedFacesAskForTheFinerTessellatorOption) {
  for (const auto& face : FacesOf(RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1))) {
    int option = -1;
    ASSERT_EQ(face->GetFaceTessellatorOption(option), VEK_OK);
    // The cylinder has both kinds of face, so one body checks option 0 on its plane ends and 1 on
    // its curved side.
    EXPECT_EQ(option, TypeOf(face) == eVEKSurfacePlane ? 0 : 1);
  }
}

}  // namespace
