// ProjectPoints and EvaluateParameters on real surfaces.
#include <cmath>
#include <limits>

#include "tests/topology/topology_fixtures.h"

namespace {

using namespace vek_test;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

template <class T>
vek_shared_array<T> ArrayOf(std::initializer_list<T> values) {
  // Copies the values, because the storage behind an initializer list ends with the calling
  // expression.
  vek_shared_array<T> array;
  array.resize(values.size());
  std::copy(values.begin(), values.end(), array.begin());
  return array;
}

shared_ptr<IVEKTopolSurface> SurfaceOf(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolSurface> surface;
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns one.
  EXPECT_EQ(face->GetSurface(surface), VEK_OK);
  return surface;
}

TEST(TopolUtilsProjectPoints, ProjectsEveryPointOntoTheCylinderAndEvaluatesBackToIt) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolSurface> surface =
      SurfaceOf(FaceOfType(RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 2), eVEKSurfaceCylinder));
  // Two points lie outside the cylinder of radius 1 and one inside. (2, 0, 0.5) moves in to (1, 0,
  // 0.5), while (0.5, 0.5, 0.25) moves out until x and y are both sqrt(0.5). The height z stays as
  // it is.
  const vek_shared_array<VEKPoint3> points = ArrayOf<VEKPoint3>({{{2, 0, 0.5}}, {{0, -3, 1.5}}, {{0.5, 0.5, 0.25}}});
  vek_shared_array<boost::array<double, 5>> projected;
  ASSERT_EQ(utils->ProjectPoints(surface, points, projected), VEK_OK);
  ASSERT_EQ(projected.size(), 3u);
  const double expected[3][3] = {{1, 0, 0.5}, {0, -1, 1.5}, {std::sqrt(0.5), std::sqrt(0.5), 0.25}};
  vek_shared_array<VEKParameterPair> parameters;
  parameters.resize(3);
  for (int i = 0; i < 3; ++i) {
    // A record holds the two surface parameters in [0] and [1] and the projected point in [2] to
    // [4].
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(projected[i][2 + k], expected[i][k], 1e-9) << i;
    // The parameters go back into EvaluateParameters, which must arrive at the same points. This
    // checks the pair without assuming how the kernel parametrises a cylinder.
    parameters[i] = {{projected[i][0], projected[i][1]}};
  }

  vek_shared_array<boost::array<double, 6>> values;
  vek_shared_array<bool> valid;
  ASSERT_EQ(utils->EvaluateParameters(surface, parameters, values, valid), VEK_OK);
  ASSERT_EQ(values.size(), 3u);
  ASSERT_EQ(valid.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(valid[i]);
    // Here the point comes first, in [0] to [2], and the normal follows in [3] to [5].
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[i][k], expected[i][k], 1e-9) << i;
    // The normal of a cylinder's outer face points away from the axis.
    EXPECT_NEAR(values[i][3], expected[i][0], 1e-9) << i;
    // On a cylinder of radius 1 about the z axis the unit normal at (x, y, z) is (x, y, 0), so the
    // expected point also supplies the expected normal.
    EXPECT_NEAR(values[i][4], expected[i][1], 1e-9) << i;
    EXPECT_NEAR(values[i][5], 0.0, 1e-9) << i;
  }
}

TEST(TopolUtilsProjectPoints, PointsTheKernelCannotProjectGiveNaNInsteadOfStaleValues) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolSurface> surface = SurfaceOf(FaceWithNormal(RealUnitCube(), {0, 0, 1}));
  // The point that fails comes first, to show that the one after it is still projected and that
  // the call as a whole returns VEK_OK.
  const vek_shared_array<VEKPoint3> points = ArrayOf<VEKPoint3>({{{kNaN, 0, 0}}, {{0.25, 0.75, 7}}});
  vek_shared_array<boost::array<double, 5>> projected;
  projected.resize(2);
  // The records already have the right count and hold 42, so one that the call skipped would show
  // up as a stale value.
  for (auto& record : projected) record.fill(42.0);
  ASSERT_EQ(utils->ProjectPoints(surface, points, projected), VEK_OK);
  for (double value : projected[0]) EXPECT_TRUE(std::isnan(value));
  // The top of the unit cube lies in z = 1, so (0.25, 0.75, 7) drops to (0.25, 0.75, 1).
  EXPECT_DOUBLE_EQ(projected[1][2], 0.25);
  EXPECT_DOUBLE_EQ(projected[1][3], 0.75);
  EXPECT_DOUBLE_EQ(projected[1][4], 1.0);
}

TEST(TopolUtilsEvaluateParameters, FlagsExactlyThePairsTheKernelRejects) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolSurface> surface = SurfaceOf(FaceOfType(RealSphere({0, 0, 0}, 2), eVEKSurfaceSphere));
  const double inf = std::numeric_limits<double>::infinity();
  const vek_shared_array<VEKParameterPair> parameters =
      ArrayOf<VEKParameterPair>({{{0, 0}}, {{kNaN, 0}}, {{1, 0.5}}, {{0, inf}}});
  vek_shared_array<boost::array<double, 6>> values;
  vek_shared_array<bool> valid;
  ASSERT_EQ(utils->EvaluateParameters(surface, parameters, values, valid), VEK_OK);
  ASSERT_EQ(values.size(), 4u);
  ASSERT_EQ(valid.size(), 4u);
  // The outputs keep the order and number of the inputs. Pairs with a NaN or an infinite parameter
  // are flagged in place and not left out, so index i means the same pair in all arrays.
  const bool expected[4] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(valid[i], expected[i]) << i;
    // Nothing is expected of the values of a rejected pair, so a caller must look at valid[i]
    // before using values[i].
    if (!expected[i]) continue;
    // Every point of this sphere has x^2 + y^2 + z^2 = 2^2 = 4, whichever parameters lead to it.
    const double radius2 = values[i][0] * values[i][0] + values[i][1] * values[i][1] + values[i][2] * values[i][2];
    EXPECT_NEAR(radius2, 4.0, 1e-9) << i;
  }
}

TEST(TopolUtilsSurfaceSampling, NullSurfaceOrNoInputIsRefusedWithOutputsUntouched) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolSurface> surface = SurfaceOf(FaceWithNormal(RealUnitCube(), {0, 0, 1}));
  const vek_shared_array<VEKPoint3> points = ArrayOf<VEKPoint3>({{{0, 0, 0}}});
  const vek_shared_array<VEKParameterPair> parameters = ArrayOf<VEKParameterPair>({{{0, 0}}});
  // One record filled with 7 reveals both a resize and an overwrite. An array without elements
  // counts as missing input and is refused like a null surface.
  vek_shared_array<boost::array<double, 5>> projected = ArrayOf<boost::array<double, 5>>({{{7, 7, 7, 7, 7}}});
  vek_shared_array<boost::array<double, 6>> values = ArrayOf<boost::array<double, 6>>({{{7, 7, 7, 7, 7, 7}}});
  vek_shared_array<bool> valid = ArrayOf<bool>({true});

  EXPECT_EQ(utils->ProjectPoints(shared_ptr<IVEKTopolSurface>(), points, projected), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(utils->ProjectPoints(surface, vek_shared_array<VEKPoint3>(), projected), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(utils->EvaluateParameters(shared_ptr<IVEKTopolSurface>(), parameters, values, valid), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(utils->EvaluateParameters(surface, vek_shared_array<VEKParameterPair>(), values, valid),
            VEK_INVALID_ARGUMENT);
  ASSERT_EQ(projected.size(), 1u);
  EXPECT_EQ(projected[0][0], 7.0);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0][0], 7.0);
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_TRUE(valid[0]);
}

}  // namespace
