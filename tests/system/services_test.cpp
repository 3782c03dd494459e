// The system module's services: the test hook, the factory and the primitives.
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "vek/system_helpers.h"

namespace {

using vek_test::MeasureOf;
using vek_test::RealFactory;

// Checks the installed interface, the factory's blocks and the primitive helpers against sizes
// worked out by hand. The first test swaps the interface that
// GetProductDependentFunctionsInterface returns, a state that outlives the call, so it has to put
// the default back before it ends. The block tests go through the factory with nine numbers: base
// centre, axis, then width, depth and height. The helper tests call VEK_System directly, where a
// null body is the sign of refused input.
TEST(SystemServices, InstallingNoneHidesTheKernelUntilRestored) {
  ASSERT_TRUE(VEK_System::GetProductDependentFunctionsInterface());
  VEK_System::InstallProductDependentFunctions(shared_ptr<IVEKProductDependentFunctions>());
  // EXPECT and not ASSERT: a failure here must not skip the restoring call below, or later tests
  // in this process would run without the default interface.
  EXPECT_FALSE(VEK_System::GetProductDependentFunctionsInterface());
  VEK_System::RestoreDefaultProductDependentFunctions();
  EXPECT_TRUE(VEK_System::GetProductDependentFunctionsInterface());
}

TEST(SystemServices, FactoryGivesTheBoxMarginFactor) {
  double factor = 0.0;
  ASSERT_EQ(RealFactory()->GetBoxMarginFactor(factor), VEK_OK);
  EXPECT_EQ(factor, 0.001);
}

TEST(SystemServices, UprightBlockIsAxisAlignedOnItsBaseCentre) {
  // Base centre (1, 2, 0), axis z, sizes 2, 4 and 6. Half of each base size to either side gives x
  // from 1 - 1 = 0 to 2 and y from 2 - 2 = 0 to 4, with z rising from 0 to 6.
  const double params[9] = {1, 2, 0, 0, 0, 1, 2, 4, 6};
  shared_ptr<IVEKTopolBody> block;
  ASSERT_EQ(RealFactory()->CreateBlock(params, block), VEK_OK);
  ASSERT_TRUE(block);
  double box[6];
  ASSERT_EQ(block->GetBox(box), VEK_OK);
  const double expected[6] = {0, 0, 0, 2, 4, 6};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-12) << i;
}

// Volume and centre of mass are compared because they do not depend on how the block is turned
// about its axis, which this test leaves open.
TEST(SystemServices, TiltedBlocksStandOnTheirBaseCentreAlongTheAxis) {
  const double s = 1.0 / std::sqrt(3.0);
  // The last axis has length 2 and points down: it must set the direction without stretching the
  // block.
  const double axes[][3] = {{1, 0, 0}, {0, -1, 0}, {s, s, s}, {0, 0, -2}};
  for (const auto& axis : axes) {
    const double params[9] = {1, 1, 1, axis[0], axis[1], axis[2], 2, 3, 4};
    shared_ptr<IVEKTopolBody> block;
    ASSERT_EQ(RealFactory()->CreateBlock(params, block), VEK_OK);
    boost::array<double, 4> properties;
    ASSERT_EQ(block->GetMassProperties(1.0, properties), VEK_OK);
    // The first three properties are the centre of mass and the fourth is the amount, here 2 * 3 *
    // 4 = 24 at density 1.
    EXPECT_NEAR(properties[3], 24.0, 1e-9);
    // The centre of mass lies half the height up the axis from the base centre.
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Half the height of 4 is the 2 in the formula. For the axis (0, 0, -2) the centre lies at z =
    // 1 + 2 * (-2) / 2 = -1.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(properties[k], 1 + 2 * axis[k] / length, 1e-9) << k;
  }
}

TEST(SystemServices, DegenerateBlocksAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row spoils one thing in an otherwise usable block, so a refusal can be traced to its
  // cause.
  const double cases[][9] = {
      {0, 0, 0, 0, 0, 0, 1, 1, 1},    // no axis
      {0, 0, 0, 0, 0, 1, 0, 1, 1},    // no width
      {0, 0, 0, 0, 0, 1, 1, 1, -1},   // negative height
      {nan, 0, 0, 0, 0, 1, 1, 1, 1},  // not a number
  };
  for (const auto& params : cases) {
    shared_ptr<IVEKTopolBody> block;
    EXPECT_EQ(RealFactory()->CreateBlock(params, block), VEK_INVALID_ARGUMENT);
    EXPECT_FALSE(block);
  }
}

TEST(SystemHelpers, PrimitivesHaveTheirVolumes) {
  const double origin[3] = {0, 0, 0};
  const double up[3] = {0, 0, 1};
  const double corner[3] = {1, 2, 3};
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(MeasureOf(VEK_System::MakeBox(origin, corner)), 6.0, 1e-9);
  EXPECT_NEAR(MeasureOf(VEK_System::MakeCylinder(origin, up, 1.0, 2.0)), 2 * pi, 1e-9);
  // A cut cone holds pi * h / 3 * (R * R + R * r + r * r); with radii 2 and 1 and height 3 that is
  // 7 * pi.
  EXPECT_NEAR(MeasureOf(VEK_System::MakeCone(origin, up, 2.0, 1.0, 3.0)), pi * 3.0 / 3.0 * (4 + 2 + 1), 1e-9);
  // A top radius of 0 is allowed and gives a pointed cone, pi * 3 / 3 * 1 = pi.
  EXPECT_NEAR(MeasureOf(VEK_System::MakeCone(origin, up, 1.0, 0.0, 3.0)), pi, 1e-9);
  EXPECT_NEAR(MeasureOf(VEK_System::MakeSphere(corner, 2.0)), 4.0 / 3.0 * pi * 8, 1e-9);
}

TEST(SystemHelpers, PrimitivesWithoutExtentAreNull) {
  const double origin[3] = {0, 0, 0};
  const double flat[3] = {1, 1, 0};
  const double up[3] = {0, 0, 1};
  const double none[3] = {0, 0, 0};
  EXPECT_FALSE(VEK_System::MakeBox(origin, flat));
  // With the corners swapped, the extents in x and y are negative and the one in z is still 0.
  EXPECT_FALSE(VEK_System::MakeBox(flat, origin));
  EXPECT_FALSE(VEK_System::MakeCylinder(origin, up, 0.0, 1.0));
  EXPECT_FALSE(VEK_System::MakeCylinder(origin, none, 1.0, 1.0));
  // Equal radii would make a cylinder, and MakeCone refuses them even though both are positive.
  EXPECT_FALSE(VEK_System::MakeCone(origin, up, 1.0, 1.0, 1.0));
  EXPECT_FALSE(VEK_System::MakeCone(origin, up, -1.0, 1.0, 1.0));
  EXPECT_FALSE(VEK_System::MakeSphere(origin, -1.0));
}

TEST(SystemHelpers, SplineSheetPassesThroughItsPointsAndRefusesBadGrids) {
  const shared_ptr<IVEKTopolBody> sheet = vek_test::RealWavySheet(4.0, 0.5);
  ASSERT_TRUE(sheet);
  int kind = 0;
  ASSERT_EQ(sheet->GetBodyKind(kind), VEK_OK);
  EXPECT_EQ(kind, eVEKBodySheet);
  const std::vector<shared_ptr<IVEKTopolFace>> faces = vek_test::FacesOf(sheet);
  ASSERT_EQ(faces.size(), 1u);
  shared_ptr<IVEKTopolSurface> surface;
  ASSERT_EQ(faces[0]->GetSurface(surface), VEK_OK);
  vek_long type = 0;
  ASSERT_EQ(surface->GetSurfaceType(type), VEK_OK);
  // The waves keep the sheet from being a plane, so its one face must be reported as free-form.
  EXPECT_EQ(type, eVEKSurfaceFreeForm);
  // A flat grid gives the flat square.
  const std::vector<std::vector<std::array<double, 3>>> flat = {{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
                                                                {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}};
  // Two rows of three points span 1 in x and 2 in y, so the area is 2.
  EXPECT_NEAR(MeasureOf(VEK_System::MakeSplineSheet(flat)), 2.0, 1e-9);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<std::vector<std::array<double, 3>>>> bad = {
      {},                                                  // no rows
      {{{0, 0, 0}, {0, 1, 0}}},                            // one row
      {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}}},               // rows of different lengths
      {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, nan}, {1, 1, 0}}},  // a point that is not a number
  };
  // Each bad grid must give a null body, including the empty one, which has no first row to take a
  // length from.
  for (const auto& rows : bad) EXPECT_FALSE(VEK_System::MakeSplineSheet(rows));
}

}  // namespace
