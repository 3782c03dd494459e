// GetFacePoint, GetFaceTransform and the face frame on real faces.
#include <array>
#include <cmath>

#include "tests/support/fake_kernel.h"
#include "tests/topology/topology_fixtures.h"

namespace {

using namespace vek_test;

using Transform = std::array<double, 16>;

// Marks every element so that a test sees which ones were written.
Transform Untouched() {
  Transform t;
  // A plain number rather than NaN, because the tests compare these elements with EXPECT_EQ and
  // NaN is unequal even to itself.
  t.fill(-99.0);
  return t;
}

// Treats p as a row vector: column k of the 3 x 3 part, m[k], m[3 + k] and m[6 + k], gives local
// coordinate k, and m[9] to m[11] hold the translation added to it. Elements 12 to 15 are not
// read, so a transform that leaves them unwritten can still be applied.
Point3 Apply(const Transform& m, const Point3& p) {
  Point3 out;
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
  return out;
}

TEST(TopolUtilsFacePoint, GivesTheCentreOfAPlanarFace) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  double x = 0, y = 0, z = 0;
  // The face with normal +y lies at y = 4 and spans 2 in x and 6 in z, so its centre is (1, 4, 3).
  ASSERT_EQ(utils->GetFacePoint(FaceWithNormal(RealBox({0, 0, 0}, {2, 4, 6}), {0, 1, 0}), x, y, z), VEK_OK);
  EXPECT_NEAR(x, 1.0, 1e-9);
  EXPECT_NEAR(y, 4.0, 1e-9);
  EXPECT_NEAR(z, 3.0, 1e-9);
}

TEST(TopolUtilsFacePoint, NullFaceAndKernelFailuresLeaveThePointAlone) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  double x = 5, y = 5, z = 5;
  EXPECT_EQ(utils->GetFacePoint(shared_ptr<IVEKTopolFace>(), x, y, z), VEK_INVALID_ARGUMENT);
  const shared_ptr<FakeFace> failing(new FakeFace);
  failing->makeFaceBodyResult = VEK_NOT_AVAILABLE;
  EXPECT_EQ(utils->GetFacePoint(failing, x, y, z), VEK_NOT_AVAILABLE);
  // This face yields no body but no error either. The call then returns VEK_OK without computing a
  // point, so the return code alone does not tell a caller that x, y and z were set.
  const shared_ptr<FakeFace> bodiless(new FakeFace);
  EXPECT_EQ(utils->GetFacePoint(bodiless, x, y, z), VEK_OK);
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(y, 5.0);
  EXPECT_EQ(z, 5.0);
}

TEST(TopolUtilsFaceTransform, NormalAlongXTakesYAsReferenceAndMapsThePlaneToZero) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  // The normal is x itself, so x cannot serve as the reference direction as it does on the tilted
  // face below, and y takes its place.
  const shared_ptr<IVEKTopolFace> face = FaceWithNormal(RealBox({0, 0, 0}, {1, 2, 3}), {1, 0, 0});
  Transform m = Untouched();
  bool ok = false;
  ASSERT_EQ(utils->GetFaceTransform(face, m.data(), ok), VEK_OK);
  ASSERT_TRUE(ok);
  // Columns n = x, r = y, s = n x r = z: the identity.
  const double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], rotation[i], 1e-12) << i;
  // Twelve elements are written, nine of rotation and three of translation. The last four of the
  // caller's array keep the mark.
  for (int i = 12; i < 16; ++i) EXPECT_EQ(m[i], -99.0) << i;
  // The face's centre is the origin; every point of the plane x = 1 has first coordinate 0.
  const Point3 centre = Apply(m, {1, 1, 1.5});
  for (double c : centre) EXPECT_NEAR(c, 0.0, 1e-9);
  // With r = y and s = z, a point (1, y, z) maps to (0, y - 1, z - 1.5). The points may lie far
  // outside the face, because the frame belongs to its whole plane.
  for (const Point3& p : {Point3{1, 0, 0}, Point3{1, 7, -3}, Point3{1, -2.5, 40}}) {
    const Point3 local = Apply(m, p);
    EXPECT_NEAR(local[0], 0.0, 1e-9);
    EXPECT_NEAR(local[1], p[1] - 1.0, 1e-9);
    EXPECT_NEAR(local[2], p[2] - 1.5, 1e-9);
  }
}

TEST(TopolUtilsFaceTransform, FrameIsOrthonormalOnATiltedFace) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  // Base centre (1, 2, 3), axis (1, 2, 2), cross sizes 3 and 4, height 5. The axis has length 3,
  // so the unit normal of the top is (1, 2, 2) / 3.
  const double params[9] = {1, 2, 3, 1, 2, 2, 3, 4, 5};
  shared_ptr<IVEKTopolBody> block;
  ASSERT_EQ(RealFactory()->CreateBlock(params, block), VEK_OK);
  const shared_ptr<IVEKTopolFace> top = FaceWithNormal(block, {1.0 / 3, 2.0 / 3, 2.0 / 3});
  Transform m = Untouched();
  bool ok = false;
  ASSERT_EQ(utils->GetFaceTransform(top, m.data(), ok), VEK_OK);
  ASSERT_TRUE(ok);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      // Dot product of columns a and b, whose elements lie three apart in the array.
      const double dot = m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b];
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12) << a << b;
    }
  // The second axis is x made perpendicular to n: (8, -2, -2) / sqrt(72).
  const double r[3] = {8 / std::sqrt(72.0), -2 / std::sqrt(72.0), -2 / std::sqrt(72.0)};
  // Taking (x . n) n = (1, 2, 2) / 9 from x leaves (8, -2, -2) / 9, which is then scaled to unit
  // length.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[3 * j + 1], r[j], 1e-12) << j;
  // The top lies 5 along the axis from the base centre.
  const Point3 local = Apply(m, {1 + 5.0 / 3, 2 + 10.0 / 3, 3 + 10.0 / 3});
  EXPECT_NEAR(local[0], 0.0, 1e-9);
  EXPECT_NEAR(local[1], 0.0, 1e-9);
  EXPECT_NEAR(local[2], 0.0, 1e-9);
}

TEST(TopolUtilsFaceTransform, FacesWithoutAPlaneNormalGiveNoFrame) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolFace> faces[] = {FaceOfType(RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1), eVEKSurfaceCylinder),
                                             FaceOfType(RealSphere({0, 0, 0}, 1), eVEKSurfaceSphere)};
  for (const shared_ptr<IVEKTopolFace>& face : faces) {
    Transform m = Untouched();
    // Starts as true, so a false afterwards proves that the call wrote it. A curved face is no
    // error: the result is VEK_OK and only ok tells that there is no frame.
    bool ok = true;
    EXPECT_EQ(utils->GetFaceTransform(face, m.data(), ok), VEK_OK);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m, Untouched());
  }
  Transform m = Untouched();
  bool ok = true;
  EXPECT_EQ(utils->GetFaceTransform(shared_ptr<IVEKTopolFace>(), m.data(), ok), VEK_INVALID_ARGUMENT);
  EXPECT_TRUE(ok);
}

TEST(TopolUtilsFaceTransform, ReferenceAlongTheNormalFallsBackToYThenZ) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  struct Case {
    Point3 normal;
    Point3 reference;
    Point3 expected;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}},  // reference along n: y
      {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}},   // x is usable
      {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}},  // the reference and then y lie along n: z
  };
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  for (const Case& c : cases) {
    Transform m = Untouched();
    // Here the caller supplies the reference for the second axis, which is read back from m[1],
    // m[4] and m[7].
    ASSERT_TRUE(utils->ComputeFrame(FaceWithNormal(box, c.normal), m.data(), c.reference.data()));
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[3 * j + 1], c.expected[j], 1e-12) << j;
  }
}

}  // namespace
