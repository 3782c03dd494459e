// The cut triangle and the box sides.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "object_model/boost_names.h"
#include "tests/tessellation/tess_test_support.h"

namespace {

using tess_test::Floats;
using testing::ElementsAre;

// Checks the triangles that CreateCutTriangle and CreateBoxSideTriangles write into a tessellation
// data object. Each test makes the data, calls one of the two and compares vertices and normals,
// three floats per vertex and no shared corners. Calls that cannot be carried out, for lack of
// data, memory or a valid side, must leave existing data as it was.
TEST(CutTriangleTest, OneLargeTriangleThroughTheCentre) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  double centre[3] = {0, 0, 0};
  double direction[3] = {1, 0, 0};
  double normal[3] = {0, 0, 1};
  // The last argument is scaled by 1000: 0.001 puts the first vertex 1 away from the centre along
  // the direction.
  ASSERT_TRUE(VEKTesselatorUtils::CreateCutTriangle(centre, direction, normal, data, 0.001));
  EXPECT_EQ(data->GetVertexCount(), 3);
  EXPECT_THAT(Floats(data->GetVertices(), 9), ElementsAre(1, 0, 0, 0, -1, 0, -1, 1, 0));
  EXPECT_THAT(Floats(data->GetNormals(), 9), ElementsAre(0, 0, 1, 0, 0, 1, 0, 0, 1));
  EXPECT_EQ(data->GetTessellationMode(), 0);

  // Again on the same data: the first buffers are replaced (and freed).
  double shifted[3] = {1, 2, 3};
  // The same rule with 0.002 gives an offset of 2, so the first vertex is (1 + 2, 2, 3).
  ASSERT_TRUE(VEKTesselatorUtils::CreateCutTriangle(shifted, direction, normal, data, 0.002));
  EXPECT_THAT(Floats(data->GetVertices(), 3), ElementsAre(3, 2, 3));

  shared_ptr<IVEKTessData> none;
  EXPECT_FALSE(VEKTesselatorUtils::CreateCutTriangle(centre, direction, normal, none, 1.0));
}

TEST(CutTriangleTest, AFailedAllocationKeepsTheDataAsItWas) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  double centre[3] = {0, 0, 0};
  double direction[3] = {1, 0, 0};
  double normal[3] = {0, 0, 1};
  // Set up after the data object exists, so what fails is the allocation of the buffers and not of
  // the object itself.
  tess_test::ScopedAllocationGate failing([](std::size_t) { return false; });
  EXPECT_FALSE(VEKTesselatorUtils::CreateCutTriangle(centre, direction, normal, data, 1.0));
  EXPECT_EQ(data->GetVertexCount(), 0);
  EXPECT_EQ(data->GetVertices(), nullptr);
}

TEST(BoxSideTest, SideFiveOfABox) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  // Unlike the boxes of the fake bodies, this one holds minimum and maximum in pairs: x 0..1, y
  // 0..2, z 0..3. Side 5 picks box[5], the plane z = 3.
  double box[6] = {0, 1, 0, 2, 0, 3};
  VEKTesselatorUtils::CreateBoxSideTriangles(box, 5, data);
  EXPECT_EQ(data->GetVertexCount(), 6);
  // The two triangles meet along the diagonal from (1, 0, 3) to (0, 2, 3), so both of these
  // corners appear twice.
  EXPECT_THAT(Floats(data->GetVertices(), 18), ElementsAre(1, 0, 3, 1, 2, 3, 0, 2, 3, 0, 2, 3, 0, 0, 3, 1, 0, 3));
  for (int v = 0; v < 6; ++v) EXPECT_THAT(Floats(data->GetNormals() + 3 * v, 3), ElementsAre(0, 0, 1));
}

TEST(BoxSideTest, EverySideLiesOnItsFaceAndRunsAroundItsOutwardNormal) {
  double box[6] = {0, 1, 0, 2, 0, 3};
  for (int side = 0; side < 6; ++side) {
    shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
    VEKTesselatorUtils::CreateBoxSideTriangles(box, side, data);
    ASSERT_EQ(data->GetVertexCount(), 6);
    const float* v = data->GetVertices();
    const float* n = data->GetNormals();
    // Half the side number is the axis; an even side is the minimum and faces the negative way, an
    // odd one the maximum. Side 3 gives axis 1, sign +1 and the plane y = box[3] = 2.
    const int axis = side / 2;
    const float sign = side % 2 == 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(n[i], i == axis ? sign : 0.0f) << "side " << side;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v[3 * k + axis], static_cast<float>(box[side])) << "side " << side;
    for (int t = 0; t < 2; ++t) {
      const float* a = v + 9 * t;
      const float e1[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
      const float e2[3] = {a[6] - a[0], a[7] - a[1], a[8] - a[2]};
      const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
      // A positive dot product means the corners run counterclockwise seen from outside. For the
      // first triangle of side 5 the edges (0, 2, 0) and (-1, 2, 0) give a cross product of (0, 0,
      // 2), and with the normal (0, 0, 1) the result is 2.
      EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f) << "side " << side << " triangle " << t;
    }
  }
}

TEST(BoxSideTest, SideZeroStartsAtMinXMaxYMinZ) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  double box[6] = {0, 1, 0, 2, 0, 3};
  VEKTesselatorUtils::CreateBoxSideTriangles(box, 0, data);
  EXPECT_THAT(Floats(data->GetVertices(), 3), ElementsAre(0, 2, 0));
  EXPECT_THAT(Floats(data->GetNormals(), 3), ElementsAre(-1, 0, 0));
}

TEST(BoxSideTest, ASideOutsideZeroToFiveChangesNothing) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  double box[6] = {0, 1, 0, 2, 0, 3};
  VEKTesselatorUtils::CreateBoxSideTriangles(box, 2, data);
  // Comparing the buffer address as well as the count shows that the bad side numbers did not even
  // replace the buffer with an equal one.
  const float* vertices = data->GetVertices();
  for (int side : {-1, 6, 100}) VEKTesselatorUtils::CreateBoxSideTriangles(box, side, data);
  EXPECT_EQ(data->GetVertices(), vertices);
  EXPECT_EQ(data->GetVertexCount(), 6);
  shared_ptr<IVEKTessData> none;
  // The side is valid here, so the null data alone has to make the call return without doing
  // anything.
  VEKTesselatorUtils::CreateBoxSideTriangles(box, 1, none);
}

}  // namespace
