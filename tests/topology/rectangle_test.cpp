// GetRectangle on real faces.
#include <array>
#include <cmath>

#include "tests/topology/topology_fixtures.h"

namespace {

using namespace vek_test;

// Holds every output of GetRectangle, preset to values that no rectangle gives: negative sides and
// a direction that is not of unit length. Untouched() compares them with a fresh object and leaves
// ok out, because a face that is no rectangle must change ok and nothing else.
struct RectangleOutputs {
  double length = -1;
  double width = -1;
  double dir[3] = {-1, -1, -1};
  std::array<double, 16> transform;
  bool ok = true;

  RectangleOutputs() { transform.fill(-99.0); }
  vek_long Run(IVEKTopolUtils& utils, const shared_ptr<IVEKTopolFace>& face) {
    return utils.GetRectangle(face, length, width, dir[0], dir[1], dir[2], transform.data(), ok);
  }
  bool Untouched() const {
    const RectangleOutputs fresh;
    return length == fresh.length && width == fresh.width && dir[0] == -1 && dir[1] == -1 && dir[2] == -1 &&
           transform == fresh.transform;
  }
};

// Unit vector from the first edge's end to its start. The square test compares it with the
// reported direction including the sign, so the order of the subtraction matters. The face needs
// at least one edge, and that edge a length above zero, since the difference is divided by it.
Point3 FirstEdgeDirection(const shared_ptr<IVEKTopolFace>& face) {
  double start[3], end[3], t0, t1, tolerance0, tolerance1;
  vek_long kind = 0;
  EXPECT_EQ(FaceEdges(face)[0]->GetEnds(start, end, t0, t1, kind, tolerance0, tolerance1), VEK_OK);
  const double length = EdgeLength(FaceEdges(face)[0]);
  return {(start[0] - end[0]) / length, (start[1] - end[1]) / length, (start[2] - end[2]) / length};
}

TEST(TopolUtilsRectangle, LongSideIsFoundWhenTheFirstEdgeIsShort) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolFace> face = RectangleWithShortFirstSide();
  ASSERT_TRUE(face);
  RectangleOutputs out;
  ASSERT_EQ(out.Run(*utils, face), VEK_OK);
  ASSERT_TRUE(out.ok);
  EXPECT_NEAR(out.length, 5.0, 1e-12);
  EXPECT_NEAR(out.width, 2.0, 1e-12);
  // A long side runs along the one axis of the box that is 5 long.
  const Point3 first = FirstEdgeDirection(face);
  // The sides run along x and y. If the short first edge runs along x, the long side runs along y,
  // index 1; otherwise it runs along x, index 0.
  const int longAxis = std::fabs(first[0]) > 0.5 ? 1 : 0;
  // Only the axis is checked, as either sense along the long side would do here.
  EXPECT_NEAR(std::fabs(out.dir[longAxis]), 1.0, 1e-12);
  EXPECT_NEAR(out.dir[2], 0.0, 1e-12);
  // The frame's second axis is the long side.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.transform[3 * j + 1], out.dir[j], 1e-12) << j;
  for (int i = 12; i < 16; ++i) EXPECT_EQ(out.transform[i], -99.0) << i;
}

TEST(TopolUtilsRectangle, SquareTakesItsFirstEdgeAsTheLongSide) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolFace> face = FaceWithNormal(RealUnitCube({3, 4, 5}), {0, -1, 0});
  RectangleOutputs out;
  ASSERT_EQ(out.Run(*utils, face), VEK_OK);
  ASSERT_TRUE(out.ok);
  EXPECT_NEAR(out.length, 1.0, 1e-12);
  EXPECT_NEAR(out.width, 1.0, 1e-12);
  const Point3 first = FirstEdgeDirection(face);
  // With four equal sides the length cannot decide, so the tie goes to the first edge, and its
  // sense is kept too.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.dir[j], first[j], 1e-12) << j;
}

TEST(TopolUtilsRectangle, FacesThatAreNoRectangleLeaveEveryOutputButOkAlone) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  struct Case {
    const char* name;
    shared_ptr<IVEKTopolFace> face;
  };
  const Case cases[] = {
      // Four straight sides, two corners that are not right angles.
      {"trapezoid", FaceWithNormal(BoxCutByVerticalPlane(3, 0, 3.5, 2), {0, 0, 1})},
      {"pentagon", FaceWithNormal(BoxCutByVerticalPlane(3, 0, 4, 1), {0, 0, 1})},
      {"cylinder", FaceOfType(RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1), eVEKSurfaceCylinder)},
      {"disc", FaceWithNormal(RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1), {0, 0, 1})},
  };
  // Checks the test bodies first. The line from (3, 0) to (3.5, 2) crosses both long sides of the
  // top and leaves four, so a count of edges cannot reject the trapezoid. The line from (3, 0) to
  // (4, 1) takes off just the corner (4, 0) and leaves five.
  ASSERT_EQ(FaceEdges(cases[0].face).size(), 4u);
  ASSERT_EQ(FaceEdges(cases[1].face).size(), 5u);
  for (const Case& c : cases) {
    RectangleOutputs out;
    EXPECT_EQ(out.Run(*utils, c.face), VEK_OK) << c.name;
    EXPECT_FALSE(out.ok) << c.name;
    EXPECT_TRUE(out.Untouched()) << c.name;
  }
}

TEST(TopolUtilsRectangle, NullFaceIsRefusedWithOkUntouched) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  RectangleOutputs out;
  EXPECT_EQ(out.Run(*utils, shared_ptr<IVEKTopolFace>()), VEK_INVALID_ARGUMENT);
  // A null face is reported by the return code alone, so ok keeps its preset true.
  EXPECT_TRUE(out.ok);
  EXPECT_TRUE(out.Untouched());
}

}  // namespace
