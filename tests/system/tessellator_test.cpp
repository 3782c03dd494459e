// The kernel's tessellator on real bodies.
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/kernel_extensions.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Meshes real bodies and checks the triangles: their order, turning sense, normals, closeness to
// the surface and number. Tessellated applies the settings and runs the mesh, and Triangles reads
// it back into plain corner points and normals that the tests can measure. Further tests cover
// refused arguments, meshes shared between instances of one shape, and the facet limit. The limit
// tests depend on the thread count, which their fixture puts back afterwards.
struct Triangle {
  double p[3][3];
  double n[3][3];
};

// Each call makes a tessellator of its own, so a test can hold several for one body. Surface and
// curve tolerance get the same value, and all settings come before the mesh is made. A failed step
// is reported, but the helper goes on.
shared_ptr<IVEKTopolTessellator> Tessellated(const shared_ptr<IVEKTopolBody>& body, double tolerance,
                                             bool normals = true) {
  shared_ptr<IVEKTopolTessellator> tessellator;
  EXPECT_EQ(body->CreateTessellator(tessellator), VEK_OK);
  EXPECT_EQ(tessellator->SetComputeNormals(normals), VEK_OK);
  EXPECT_EQ(tessellator->SetSurfaceTolerance(tolerance), VEK_OK);
  EXPECT_EQ(tessellator->SetCurveTolerance(tolerance), VEK_OK);
  bool ok = false;
  EXPECT_EQ(tessellator->Tessellate(ok), VEK_OK);
  EXPECT_TRUE(ok);
  return tessellator;
}

int FacetCount(const shared_ptr<IVEKTopolTessellator>& tessellator) {
  // A count that is never written stays -1 and cannot be taken for an empty mesh.
  int count = -1;
  EXPECT_EQ(tessellator->GetFacetCount(count), VEK_OK);
  return count;
}

std::vector<Triangle> Triangles(const shared_ptr<IVEKTopolTessellator>& tessellator) {
  // Triangle f of the result is facet f of the tessellator, which lets tests compare two meshes
  // index by index.
  std::vector<Triangle> triangles(FacetCount(tessellator));
  for (int f = 0; f < static_cast<int>(triangles.size()); ++f) {
    int count = 0;
    int vertices[3];
    EXPECT_EQ(tessellator->GetFacetVertices(f, count, vertices), VEK_OK);
    EXPECT_EQ(count, 3);
    for (int k = 0; k < 3; ++k) {
      // Facets refer to vertices, and vertices refer to points; coordinates and normals belong to
      // the points. So each corner takes two lookups.
      int point = -1;
      EXPECT_EQ(tessellator->GetVertexPoint(vertices[k], point), VEK_OK);
      EXPECT_EQ(tessellator->GetPointCoordinates(point, triangles[f].p[k]), VEK_OK);
      // Needs a tessellator whose normals were asked for; otherwise the query answers
      // VEK_NOT_AVAILABLE and the test fails here.
      EXPECT_EQ(tessellator->GetPointNormal(point, triangles[f].n[k]), VEK_OK);
    }
  }
  return triangles;
}

// The cross product of b - a and c - a. Its length is twice the triangle's area, and it points to
// the side from which a, b, c run counter-clockwise.
void Cross(const double* a, const double* b, const double* c, double out[3]) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  out[0] = u[1] * v[2] - u[2] * v[1];
  out[1] = u[2] * v[0] - u[0] * v[2];
  out[2] = u[0] * v[1] - u[1] * v[0];
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(KernelTessellator, FaceFacetsPartitionTheBodysFacets) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  const shared_ptr<IVEKTopolTessellator> tessellator = Tessellated(box, 0.01);
  std::vector<int> all;
  for (const auto& face : FacesOf(box)) {
    int count = -1;
    // With a null array the call only reports the count; the second call below fills an array of
    // that size.
    ASSERT_EQ(tessellator->GetFaceFacets(face, count, nullptr), VEK_OK);
    // A rectangle without holes takes two triangles, so the box has 12 facets in all.
    EXPECT_EQ(count, 2);
    std::vector<int> facets(count);
    ASSERT_EQ(tessellator->GetFaceFacets(face, count, facets.data()), VEK_OK);
    all.insert(all.end(), facets.begin(), facets.end());
  }
  std::vector<int> expected(FacetCount(tessellator));
  std::iota(expected.begin(), expected.end(), 0);
  // Compared without sorting: the faces' facets, taken in the order of FacesOf, must be 0, 1, 2
  // and so on. This rules out gaps and facets owned by two faces, and also demands that each
  // face's facets are consecutive.
  EXPECT_EQ(all, expected);
  for (const Triangle& t : Triangles(tessellator))
    for (const auto& p : t.p) {
      EXPECT_TRUE(p[0] >= 0 && p[0] <= 1 && p[1] >= 0 && p[1] <= 2 && p[2] >= 0 && p[2] <= 3);
    }
}

TEST(KernelTessellator, NormalsPointOutAndFacetsTurnCounterClockwiseFromOutside) {
  struct Case {
    shared_ptr<IVEKTopolBody> body;
    // A point inside the body from which outward is judged. The tilted cylinder has length 2 along
    // (1, 1, 0), so its middle is 1 along the unit direction: (sqrt(0.5), sqrt(0.5), 0).
    double centre[3];
  };
  // Bodies convex around their centre: outward means away from it.
  const Case cases[] = {
      {RealBox({0, 0, 0}, {1, 2, 3}), {0.5, 1, 1.5}},
      {RealSphere({1, 2, 3}, 2), {1, 2, 3}},
      {RealCylinder({0, 0, 0}, {1, 1, 0}, 1, 2), {std::sqrt(0.5), std::sqrt(0.5), 0}},
      {RealCone({0, 0, 0}, {0, 0, 1}, 2, 1, 1), {0, 0, 0.5}},
  };
  for (const Case& c : cases) {
    const std::vector<Triangle> triangles = Triangles(Tessellated(c.body, 0.01));
    ASSERT_FALSE(triangles.empty());
    for (const Triangle& t : triangles) {
      double winding[3];
      Cross(t.p[0], t.p[1], t.p[2], winding);
      // Triangles squeezed into a pole of a sphere have no area and no turning sense.
      const bool flat = Dot(winding, winding) < 1e-24;
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Dot(t.n[k], t.n[k]), 1.0, 1e-9);
        // Flatness is measured on the squared length of the cross product, so the limit of 1e-24
        // means a length of 1e-12. The normals of such triangles are still checked for length and
        // direction.
        if (!flat) {
          EXPECT_GT(Dot(winding, t.n[k]), 0.0);
        }
        const double outward[3] = {t.p[k][0] - c.centre[0], t.p[k][1] - c.centre[1], t.p[k][2] - c.centre[2]};
        EXPECT_GE(Dot(outward, t.n[k]), 0.0);
      }
    }
  }
}

TEST(KernelTessellator, FinerToleranceGivesMoreTrianglesCloserToTheSurface) {
  const double radius = 1.0;
  const shared_ptr<IVEKTopolBody> sphere = RealSphere({0, 0, 0}, radius);
  // Starting from 0 makes the first mesh prove that it is not empty; each later one must have
  // strictly more triangles.
  int previous = 0;
  for (const double tolerance : {0.1, 0.01, 0.001}) {
    const std::vector<Triangle> triangles = Triangles(Tessellated(sphere, tolerance));
    EXPECT_GT(static_cast<int>(triangles.size()), previous) << tolerance;
    previous = static_cast<int>(triangles.size());
    for (const Triangle& t : triangles) {
      double centroid[3];
      for (int k = 0; k < 3; ++k) centroid[k] = (t.p[0][k] + t.p[1][k] + t.p[2][k]) / 3;
      // The corners lie on the sphere, so a triangle's centroid sinks below the surface by the
      // radius minus its distance from the centre. At tolerance 0.01 the centroid must stay at
      // least 0.98 from the centre.
      EXPECT_LE(radius - std::sqrt(Dot(centroid, centroid)), 2 * tolerance) << tolerance;
    }
  }
}

TEST(KernelTessellator, TessellatorsOfOneBodyKeepTheirOwnTriangles) {
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1);
  const shared_ptr<IVEKTopolTessellator> coarse = Tessellated(cylinder, 0.1);
  const int coarseCount = FacetCount(coarse);
  const shared_ptr<IVEKTopolTessellator> fine = Tessellated(cylinder, 0.0001);
  EXPECT_GT(FacetCount(fine), coarseCount);
  // Asked again after the finer mesh was made: a mesh stored with the body and shared by both
  // would have changed this count.
  EXPECT_EQ(FacetCount(coarse), coarseCount);
  // The body carries no mesh of its own: a new tessellator starts afresh.
  EXPECT_EQ(FacetCount(Tessellated(cylinder, 0.1)), coarseCount);
  shared_ptr<IVEKTopolTessellator> other;
  ASSERT_EQ(cylinder->CreateTessellator(other), VEK_OK);
  EXPECT_NE(other.get(), coarse.get());
  // Creating a tessellator does not mesh, even if others of the same body already have their
  // triangles.
  EXPECT_EQ(FacetCount(other), 0);
}

TEST(KernelTessellator, FinerAngleOptionRefinesCurvedFaces) {
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1);
  shared_ptr<IVEKTopolTessellator> tessellator;
  ASSERT_EQ(cylinder->CreateTessellator(tessellator), VEK_OK);
  ASSERT_EQ(tessellator->SetSurfaceTolerance(0.5), VEK_OK);
  // The surface tolerance equals that of the plain mesh it is compared with below, so the option
  // is what has to add the triangles.
  ASSERT_EQ(tessellator->SetOption(true, 1), VEK_OK);
  bool ok = false;
  ASSERT_EQ(tessellator->Tessellate(ok), VEK_OK);
  ASSERT_TRUE(ok);
  EXPECT_GT(FacetCount(tessellator), FacetCount(Tessellated(cylinder, 0.5)));
}

// A tessellator handed a model size of 0 (entries alone) passes 0: the kernel sizes the body itself.
TEST(KernelTessellator, AZeroToleranceIsTheDefaultForTheBodysSize) {
  const shared_ptr<IVEKTopolBody> sphere = RealSphere({0, 0, 0}, 2);
  shared_ptr<IVEKTopolTessellator> unset;
  ASSERT_EQ(sphere->CreateTessellator(unset), VEK_OK);
  bool ok = false;
  ASSERT_EQ(unset->Tessellate(ok), VEK_OK);
  ASSERT_TRUE(ok);
  EXPECT_GT(FacetCount(unset), 0);
  // Setting 0 for both tolerances must give as many facets as never setting them.
  EXPECT_EQ(FacetCount(Tessellated(sphere, 0.0)), FacetCount(unset));
}

TEST(KernelTessellator, RefusesBadSettingsIndicesAndForeignFaces) {
  const shared_ptr<IVEKTopolBody> box = RealUnitCube();
  // Normals are switched off so that the refusal of GetPointNormal can be checked further down.
  const shared_ptr<IVEKTopolTessellator> tessellator = Tessellated(box, 0.01, /*normals=*/false);
  // A negative number, not-a-number and infinity. Zero is not among them, since it asks for the
  // default.
  for (const double tolerance : {-1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(tessellator->SetSurfaceTolerance(tolerance), VEK_INVALID_ARGUMENT);
    EXPECT_EQ(tessellator->SetCurveTolerance(tolerance), VEK_INVALID_ARGUMENT);
  }
  EXPECT_EQ(tessellator->SetOption(true, 5), VEK_INVALID_ARGUMENT);

  const int facets = FacetCount(tessellator);
  int count = 0;
  int point = 0;
  double xyz[3];
  // Facets run from 0 to facets - 1, so the count itself is the first index out of range.
  EXPECT_EQ(tessellator->GetFacetVertices(facets, count, nullptr), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(tessellator->GetFacetVertices(-1, count, nullptr), VEK_INVALID_ARGUMENT);
  // Each facet has three vertices of its own, numbered from 0 to 3 * facets - 1.
  EXPECT_EQ(tessellator->GetVertexPoint(3 * facets, point), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(tessellator->GetPointCoordinates(-1, xyz), VEK_INVALID_ARGUMENT);
  // Normals were not asked for.
  EXPECT_EQ(tessellator->GetPointNormal(0, xyz), VEK_NOT_AVAILABLE);

  // The second cube has the same geometry, but its faces belong to another body. Faces are matched
  // by identity and not by shape, and a foreign face gets a different answer from a null one.
  EXPECT_EQ(tessellator->GetFaceFacets(FacesOf(RealUnitCube()).front(), count, nullptr), VEK_NOT_AVAILABLE);
  EXPECT_EQ(tessellator->GetFaceFacets(shared_ptr<IVEKTopolFace>(), count, nullptr), VEK_INVALID_ARGUMENT);
}

TEST(KernelTessellator, TinyToleranceStaysBounded) {
  // A tolerance far below the body's size is raised to a floor relative to it,
  // so the mesh stays of a size that fits in memory.
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1);
  // The cylinder's box measures 2 by 2 by 1, so its diagonal is sqrt(4 + 4 + 1) = 3 and the floor
  // is 3 / 100000 = 3e-5. The requested 1e-12 lies far below that and must end in the same mesh as
  // 3e-5 itself.
  const int count = FacetCount(Tessellated(cylinder, 1e-12, /*normals=*/false));
  EXPECT_GT(count, FacetCount(Tessellated(cylinder, 0.001, /*normals=*/false)));
  EXPECT_LT(count, 100000);
  // The floor is the tolerance of a hundred-thousandth of the box's diagonal (here 3).
  EXPECT_EQ(count, FacetCount(Tessellated(cylinder, 3e-5, /*normals=*/false)));
}

TEST(KernelTessellator, InstancesOfOneShapeGetTheSameMeshInTheirOwnPlace) {
  const TempFile file("instances.brep", kTwoCylinderInstances);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  ASSERT_EQ(VEK_System::LoadModel(file.path(), bodies, error), VEK_OK) << error;
  ASSERT_EQ(bodies.size(), 2u);
  // The first instance is meshed; the second reuses that mesh, placed as the second.
  const std::vector<Triangle> first = Triangles(Tessellated(bodies[0], 0.01));
  const std::vector<Triangle> second = Triangles(Tessellated(bodies[1], 0.01));
  // The loop below compares facet f with facet f, so both meshes need the same facets in the same
  // order.
  ASSERT_EQ(second.size(), first.size());
  ASSERT_FALSE(first.empty());
  for (std::size_t f = 0; f < first.size(); ++f)
    for (int k = 0; k < 3; ++k) {
      const double* p = first[f].p[k];
      const double* n = first[f].n[k];
      const double* q = second[f].p[k];
      const double* m = second[f].n[k];
      // The second instance is turned a quarter about the x axis and moved by 5 along it, so (x,
      // y, z) becomes (x + 5, -z, y). For example (1, 0, 2) goes to (6, -2, 0).
      EXPECT_NEAR(q[0], p[0] + 5, 1e-9);
      EXPECT_NEAR(q[1], -p[2], 1e-9);
      EXPECT_NEAR(q[2], p[1], 1e-9);
      // Normals are directions: they take the turn but not the shift by 5.
      EXPECT_NEAR(m[0], n[0], 1e-9);
      EXPECT_NEAR(m[1], -n[2], 1e-9);
      EXPECT_NEAR(m[2], n[1], 1e-9);
    }
}

// A box with four holes: faces enough for a mesh to stop part-way.
shared_ptr<IVEKTopolBody> HoledBox() {
  std::vector<shared_ptr<IVEKTopolBody>> holes;
  // The cylinders run from z = -1 to z = 2 and the box from 0 to 1, so each one cuts clean through
  // and no end face falls together with a face of the box.
  for (const double x : {2.0, 4.0})
    for (const double y : {2.0, 4.0}) holes.push_back(RealCylinder({x, y, -1}, {0, 0, 1}, 0.5, 3));
  vek_long error = 0;
  const std::vector<shared_ptr<IVEKTopolBody>> result =
      Combine(RealBox({0, 0, 0}, {6, 6, 1}), eVEKBooleanSubtract, holes, error);
  EXPECT_EQ(result.size(), 1u);
  // A failed cut gives null, which the caller has to check before using the body.
  return result.empty() ? shared_ptr<IVEKTopolBody>() : result[0];
}

// The thread count goes back to its default whatever a test set.
class KernelTessellatorLimit : public ::testing::Test {
 protected:
  // gtest calls this even after a fatal assertion has ended the test, so a changed count cannot
  // leak into later tests.
  void TearDown() override { VEK_System::SetThreadCount(0); }
};

TEST_F(KernelTessellatorLimit, AMeshStopsOnceItPassesTheLimitAndWithinItIsThePlainOne) {
  // On one thread the faces are meshed one after another, so the mesh stops after the first.
  VEK_System::SetThreadCount(1);
  const double tolerance = 0.001;
  // Bodies of their own, so that no mesh comes from another body's.
  const int whole = FacetCount(Tessellated(HoledBox(), tolerance));
  const shared_ptr<IVEKTopolBody> body = HoledBox();
  ASSERT_TRUE(body);
  shared_ptr<IVEKTopolTessellator> tessellator;
  ASSERT_EQ(body->CreateTessellator(tessellator), VEK_OK);
  const shared_ptr<IVEKTopolFacetLimit> limit = VEKKernelExtension<IVEKTopolFacetLimit>(tessellator);
  ASSERT_TRUE(limit);
  // A negative limit is refused, and the settings that follow start from a valid one.
  EXPECT_EQ(limit->SetFacetLimit(-1), VEK_INVALID_ARGUMENT);
  ASSERT_EQ(limit->SetFacetLimit(1), VEK_OK);
  ASSERT_EQ(tessellator->SetComputeNormals(true), VEK_OK);
  ASSERT_EQ(tessellator->SetSurfaceTolerance(tolerance), VEK_OK);
  ASSERT_EQ(tessellator->SetCurveTolerance(tolerance), VEK_OK);
  bool ok = false;
  ASSERT_EQ(tessellator->Tessellate(ok), VEK_OK);
  // Stopping at the limit is not a failure: Tessellate still reports true.
  EXPECT_TRUE(ok);
  const int stopped = FacetCount(tessellator);
  // The limit is passed before the mesh stops, so the count comes out above it. That is how a
  // caller recognises a stopped mesh.
  EXPECT_GT(stopped, 1);
  EXPECT_LT(stopped, whole);
  for (const shared_ptr<IVEKTopolFace>& face : FacesOf(body)) {
    int count = -1;
    EXPECT_EQ(tessellator->GetFaceFacets(face, count, nullptr), VEK_OK);
    // A stopped mesh assigns no facets to faces, although its total is above 0. Compare the total
    // with the limit before reading facets by face.
    EXPECT_EQ(count, 0);
  }

  // A limit equal to the full count is not passed, so the mesh is completed. The same tessellator
  // is used again, which shows that a stopped run leaves nothing behind that spoils the next.
  ASSERT_EQ(limit->SetFacetLimit(whole), VEK_OK);
  ASSERT_EQ(tessellator->Tessellate(ok), VEK_OK);
  EXPECT_TRUE(ok);
  const std::vector<Triangle> limited = Triangles(tessellator);
  // Made from a fresh body, and its coordinates are compared exactly and not within a tolerance: a
  // limit that is not passed may not change the mesh at all.
  const std::vector<Triangle> plain = Triangles(Tessellated(HoledBox(), tolerance));
  ASSERT_EQ(limited.size(), plain.size());
  ASSERT_EQ(static_cast<int>(plain.size()), whole);
  for (std::size_t f = 0; f < plain.size(); ++f)
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(limited[f].p[k][c], plain[f].p[k][c]) << f;
}

}  // namespace
