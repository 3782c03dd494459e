// The box and body helpers that the database and the enumeration build on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bodies/body_geometry.h"
#include "tests/support/fake_kernel.h"
#include "tests/support/real_bodies.h"
#include "vek/body_object.h"
#include "vek/exports.h"

namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::ElementsAreArray;

const GUID kId = {0xB0C5, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// A kernel object that writes only some of the six doubles of its box, and fails.
struct PartlyWrittenBox {
  vek_long GetBox(double values[6]) {
    values[0] = -1;
    values[4] = 9;
    return VEK_NOT_AVAILABLE;
  }
};

// The box starts as 1 to 6 and the kernel overwrites slots 0 and 4 with -1 and 9. The other four
// slots keep their values, and the two written ones arrive even though the call reports an error.
TEST(BodyGeometryTest, AKernelBoxIsReadInTheInterfacesOrderAndKeepsWhatTheKernelLeaves) {
  vek::Box box{{{1, 2, 3}}, {{4, 5, 6}}};
  PartlyWrittenBox kernel;
  EXPECT_EQ(vek::GetKernelBox(kernel, box), VEK_NOT_AVAILABLE);
  EXPECT_THAT(box.MinMax(), ElementsAre(-1, 2, 3, 4, 9, 6));
}

TEST(BodyGeometryTest, ExpandBoxWidensByTheKernelsMarginOrNotAtAll) {
  const vek::Box box{{{0, 0, 0}}, {{10, 20, 30}}};
  // The margin is a thousandth of the extent along each axis, added on both sides: extents 10, 20
  // and 30 give 0.01, 0.02 and 0.03.
  EXPECT_THAT(vek::ExpandBox(box).MinMax(),
              ElementsAre(DoubleNear(-0.01, 1e-12), DoubleNear(-0.02, 1e-12), DoubleNear(-0.03, 1e-12),
                          DoubleNear(10.01, 1e-12), DoubleNear(20.02, 1e-12), DoubleNear(30.03, 1e-12)));
  {
    vek_test::ScopedFakeKernel kernel;
    kernel.services->factory->setsMargin = true;
    // With a factor of 0.5 each side moves out by half the extent, so x goes from 0..10 to -5..15.
    kernel.services->factory->marginFactor = 0.5;
    EXPECT_THAT(vek::ExpandBox(box).MinMax(), ElementsAre(-5, -10, -15, 15, 30, 45));
    // Without a factory there is no margin to ask for, and the box must come back exactly as it
    // was.
    kernel.services->getFactoryResult = VEK_NOT_AVAILABLE;
    EXPECT_THAT(vek::ExpandBox(box).MinMax(), ElementsAreArray(box.MinMax()));
  }
  vek_test::ScopedFakeKernel none(false);
  EXPECT_THAT(vek::ExpandBox(box).MinMax(), ElementsAreArray(box.MinMax()));
}

TEST(BodyGeometryTest, ABlockBodyOfABoxHasThatBoxVolumeAndKind) {
  const vek::Box box{{{1, 2, 3}}, {{3, 6, 9}}};
  shared_ptr<IVEKBody> body;
  ASSERT_EQ(vek::MakeBoxBody(box, body, kId), VEK_OK);
  ASSERT_TRUE(body);
  GUID id;
  body->GetGUID(id);
  EXPECT_TRUE(id == kId);
  vek::Box read;
  ASSERT_EQ(vek::GetBodyBox(body, read), VEK_OK);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(read.MinMax()[i], box.MinMax()[i], 1e-6) << i;
  // The extents are 2, 4 and 6, so the volume is 48.
  EXPECT_NEAR(vek::GetBodyVolume(body), 48.0, 1e-9);
  EXPECT_TRUE(vek::IsBodyKindOne(body));

  // A sheet is no solid; its measure is its area.
  shared_ptr<IVEKTopolBody> sheet;
  ASSERT_EQ(vek_test::FacesOf(vek_test::RealUnitCube()).front()->MakeFaceBody(sheet), VEK_OK);
  const shared_ptr<IVEKBody> sheetBody = VEK_Geometry::Instance(sheet, kId);
  EXPECT_FALSE(vek::IsBodyKindOne(sheetBody));
  EXPECT_NEAR(vek::GetBodyVolume(sheetBody), 1.0, 1e-9);
}

TEST(BodyGeometryTest, MakeBoxBodyPassesOnFailuresAndRefusesFlatBoxes) {
  const vek::Box box{{{0, 0, 0}}, {{2, 4, 6}}};
  vek_test::ScopedFakeKernel kernel;
  const shared_ptr<vek_test::FakeFactory>& factory = kernel.services->factory;
  shared_ptr<IVEKBody> body;
  ASSERT_EQ(vek::MakeBoxBody(box, body, kId), VEK_OK);
  ASSERT_EQ(factory->blockParams.size(), 1u);
  // The first three values are the middle of the base, (0+2)/2 = 1 and (0+4)/2 = 2 at the box's
  // lower z of 0; then come the direction 0, 0, 1 and the extents 2, 4, 6.
  EXPECT_THAT(factory->blockParams[0], ElementsAre(1, 2, 0, 0, 0, 1, 2, 4, 6));

  // A flat box is refused after the factory was obtained, before any block is asked for.
  const vek::Box flat{{{0, 0, 5}}, {{2, 4, 5}}};
  shared_ptr<IVEKBody> none;
  // The count is taken just before the call, so exactly one more request shows that the factory
  // was reached, while blocksCreated stays at the 1 of the first body.
  const int requests = kernel.services->factoryRequests;
  EXPECT_EQ(vek::MakeBoxBody(flat, none, kId), VEK_NOT_AVAILABLE);
  EXPECT_EQ(kernel.services->factoryRequests, requests + 1);
  EXPECT_EQ(factory->blocksCreated, 1);
  EXPECT_FALSE(none);

  // A kernel that reports success but hands out no block gives VEK_OK with a null body, so callers
  // have to test the pointer as well as the result.
  factory->createBlockNull = true;
  EXPECT_EQ(vek::MakeBoxBody(box, none, kId), VEK_OK);
  EXPECT_FALSE(none);
  // From here each failure is set on top of the previous ones and sits one step earlier: block
  // creation, then the factory, then the services. The earliest failing step decides the result.
  factory->createBlockResult = VEK_NO_STORAGE;
  EXPECT_EQ(vek::MakeBoxBody(box, none, kId), VEK_NO_STORAGE);
  kernel.services->getFactoryResult = VEK_NO_GEOMETRY;
  EXPECT_EQ(vek::MakeBoxBody(box, none, kId), VEK_NO_GEOMETRY);
  EXPECT_FALSE(none);
  vek_test::ScopedFakeKernel noServices(false);
  EXPECT_EQ(vek::MakeBoxBody(box, none, kId), VEK_NOT_AVAILABLE);
}

TEST(BodyGeometryTest, BodiesWithoutAKernelBodyGiveNeutralAnswers) {
  // The sevens are a marker: if either failing call wrote to the box, the check further down would
  // see it.
  vek::Box box{{{7, 7, 7}}, {{7, 7, 7}}};
  EXPECT_EQ(vek::GetBodyBox(shared_ptr<IVEKBody>(), box), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(vek::GetBodyVolume(shared_ptr<IVEKBody>()), 0.0);
  EXPECT_FALSE(vek::IsBodyKindOne(shared_ptr<IVEKBody>()));
  // A body without kernel data: its own result is passed on and the box is not touched.
  const shared_ptr<IVEKBody> empty = CBody::CreateEmpty();
  EXPECT_EQ(vek::GetBodyBox(empty, box), VEK_NOT_AVAILABLE);
  EXPECT_THAT(box.MinMax(), ElementsAre(7, 7, 7, 7, 7, 7));
  EXPECT_EQ(vek::GetBodyVolume(empty), 0.0);
  EXPECT_FALSE(vek::IsBodyKindOne(empty));
}

// The box around several bodies and its diagonal, as the model size is measured.
TEST(BodyGeometryTest, TheUnionBoxOfBodiesAndItsDiagonal) {
  // The null handle in the middle must be passed over and must not end the walk, or the second
  // cube would be lost.
  const std::vector<shared_ptr<IVEKTopolBody>> bodies = {vek_test::RealUnitCube({0, 0, 0}), shared_ptr<IVEKTopolBody>(),
                                                         vek_test::RealUnitCube({2, 0, 0})};
  const vek::Box box = vek::UnionBox(bodies);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.MinMax()[i], (std::vector<double>{0, 0, 0, 3, 1, 1})[i], 1e-6) << i;
  // The union measures 3 by 1 by 1, so the diagonal is the root of 9 + 1 + 1 = 11.
  EXPECT_NEAR(box.Diagonal(), std::sqrt(11.0), 1e-6);
  EXPECT_THAT(vek::UnionBox(std::vector<shared_ptr<IVEKTopolBody>>()).MinMax(), ElementsAre(0, 0, 0, 0, 0, 0));
}

}  // namespace
