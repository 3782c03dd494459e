// SplitBody, its parallel test and its cut, on real bodies; kernel failures on the fake kernel.
#include <cmath>
#include <vector>

#include "tests/support/fake_kernel.h"
#include "tests/topology/topology_fixtures.h"

namespace {

using namespace vek_test;

// The kernel's factory, recording the blocks asked for.
struct RecordingFactory : IVEKTopolBodyFactory {
  shared_ptr<IVEKTopolBodyFactory> real = RealFactory();
  std::vector<std::vector<double>> blocks;

  vek_long CreateBlock(const double params[9], shared_ptr<IVEKTopolBody>& body) override {
    // Copies the nine doubles, since the pointer belongs to the caller and the test reads them
    // after SplitBody has returned.
    blocks.emplace_back(params, params + 9);
    return real->CreateBlock(params, body);
  }
  vek_long RestoreBody(const vek_shared_array<char>& data, shared_ptr<IVEKTopolBody>& body) override {
    return real->RestoreBody(data, body);
  }
  vek_long GetBoxMarginFactor(double& factor) override { return real->GetBoxMarginFactor(factor); }
};

// The order is minimum x, y, z and then maximum x, y, z, so a test reads the top of a body from
// [5] and its bottom from [2].
std::array<double, 6> BoxOf(const shared_ptr<IVEKTopolBody>& body) {
  std::array<double, 6> box = {{0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(body->GetBox(box.data()), VEK_OK);
  return box;
}

// The body is cut by subtraction. One block fills the space above the mid-plane and another the
// space below it, and taking each from the body leaves the half on the opposite side.
TEST(TopolUtilsSplitBody, BoxIsCutAtItsMidPlaneIntoTwoHalves) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<RecordingFactory> factory(new RecordingFactory);
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {2, 3, 4});
  const double up[3] = {0, 0, 1};
  shared_ptr<IVEKTopolBody> first;
  shared_ptr<IVEKTopolBody> second;
  ASSERT_EQ(utils->SplitBody(box, up, factory, first, second), VEK_OK);
  ASSERT_TRUE(first && second);
  // The box has volume 2 * 3 * 4 = 24, so each half has 12.
  EXPECT_NEAR(MeasureOf(first), 12.0, 1e-9);
  EXPECT_NEAR(MeasureOf(second), 12.0, 1e-9);
  // The first block reaches up from z = 2, so the first part is the lower half.
  EXPECT_NEAR(BoxOf(first)[5], 2.0, 1e-7);
  EXPECT_NEAR(BoxOf(second)[2], 2.0, 1e-7);
  // The input keeps its full volume, so the subtractions do not use it up.
  EXPECT_NEAR(MeasureOf(box), 24.0, 1e-9);

  ASSERT_EQ(factory->blocks.size(), 2u);
  // Each block is centred on the box's centre and as wide as the box's diagonal, sqrt(29) or about
  // 5.39. No corner is further than half of that from the centre, so the block covers the body
  // across the direction. Its height is the full distance of 4 between the end planes, more than
  // the 2 it has to remove.
  const double diagonal = std::sqrt(4.0 + 9.0 + 16.0);
  const std::vector<double> expected[2] = {{1, 1.5, 2, 0, 0, 1, diagonal, diagonal, 4},
                                           {1, 1.5, 2, 0, 0, -1, diagonal, diagonal, 4}};
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(factory->blocks[b][i], expected[b][i], 1e-7) << b << " " << i;
}

TEST(TopolUtilsSplitBody, HalvesHaveHalfTheVolumeWhateverTheDirection) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  // A block standing on (1, 2, 3) along (1, 1, 0): its faces across that axis are tilted.
  const double tilted[9] = {1, 2, 3, 1, 1, 0, 2, 3, 5};
  shared_ptr<IVEKTopolBody> block;
  ASSERT_EQ(RealFactory()->CreateBlock(tilted, block), VEK_OK);
  struct Case {
    const char* name;
    shared_ptr<IVEKTopolBody> body;
    Point3 direction;
  };
  // None of the directions has unit length, and the first points towards -x, so neither length nor
  // sense needs preparing by the caller.
  const Case cases[] = {
      {"box along -x", RealBox({0, 0, 0}, {6, 1, 1}), {-2, 0, 0}},
      {"cylinder along its axis", RealCylinder({0, 0, 0}, {0, 1, 0}, 1, 3), {0, 1e-3, 0}},
      {"tilted block along its axis", block, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    shared_ptr<IVEKTopolBody> first;
    shared_ptr<IVEKTopolBody> second;
    ASSERT_EQ(utils->SplitBody(c.body, c.direction.data(), RealFactory(), first, second), VEK_OK) << c.name;
    const double whole = MeasureOf(c.body);
    // The tolerance grows with the volume: 6e-6 for the 6 x 1 x 1 box and 3e-5 for the 2 x 3 x 5
    // block.
    EXPECT_NEAR(MeasureOf(first), whole / 2, 1e-6 * whole) << c.name;
    EXPECT_NEAR(MeasureOf(second), whole / 2, 1e-6 * whole) << c.name;
  }
}

TEST(TopolUtilsSplitBody, BodiesWithoutTwoPlanesAcrossTheDirectionAreNotSplit) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  shared_ptr<IVEKTopolBody> sheet;
  // A body made from a single face has at most one plane, so it cannot supply the two that the
  // mid-plane is taken between.
  ASSERT_EQ(FacesOf(RealUnitCube())[0]->MakeFaceBody(sheet), VEK_OK);
  struct Case {
    const char* name;
    shared_ptr<IVEKTopolBody> body;
    Point3 direction;
  };
  // The first box could be split along z, so that case depends on the length of the direction
  // alone: 1e-11 is refused, while 1e-3 is accepted in the test above.
  const Case cases[] = {
      {"near-zero direction", RealBox({0, 0, 0}, {1, 1, 4}), {0, 0, 1e-11}},
      {"one plane across (cone)", RealCone({0, 0, 0}, {0, 0, 1}, 1, 0, 2), {0, 0, 1}},
      {"no plane across (cylinder)", RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 2), {1, 0, 0}},
      {"no plane across (sphere)", RealSphere({0, 0, 0}, 1), {0, 0, 1}},
      {"direction across no face", RealUnitCube(), {1, 1, 0}},
      {"sheet", sheet, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    shared_ptr<IVEKTopolBody> first;
    shared_ptr<IVEKTopolBody> second;
    // These are valid requests without an answer, hence VEK_NOT_AVAILABLE and not
    // VEK_INVALID_ARGUMENT.
    EXPECT_EQ(utils->SplitBody(c.body, c.direction.data(), RealFactory(), first, second), VEK_NOT_AVAILABLE) << c.name;
    EXPECT_FALSE(first || second) << c.name;
  }
}

TEST(TopolUtilsSplitBody, HalfThatFallsApartIsNotHalfReturned) {
  // A U: the cut through both arms leaves two pieces above the mid-plane, which no single body
  // can hold.
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  vek_long error = 0;
  // The slot starts at z = 1.5, below the mid-plane z = 2, so the upper half consists of two
  // separate arms. The subtracted box reaches beyond the body in y and above z = 4, which keeps
  // their faces from coinciding.
  const std::vector<shared_ptr<IVEKTopolBody>> u =
      Combine(RealBox({0, 0, 0}, {6, 2, 4}), eVEKBooleanSubtract, {RealBox({2, -1, 1.5}, {4, 3, 5})}, error);
  ASSERT_EQ(u.size(), 1u);
  const double up[3] = {0, 0, 1};
  shared_ptr<IVEKTopolBody> first;
  shared_ptr<IVEKTopolBody> second;
  EXPECT_EQ(utils->SplitBody(u[0], up, RealFactory(), first, second), VEK_NOT_AVAILABLE);
  // The lower half is one piece and is handed out before the upper one fails, so a caller must
  // judge by the return code and not by first alone.
  ASSERT_TRUE(first);
  // Up to z = 2 there is a base of 6 * 2 * 1.5 = 18 and two arms of 2 * 2 * 0.5 = 2 each, 22 in
  // all.
  EXPECT_NEAR(MeasureOf(first), 6 * 2 * 1.5 + 2 * 2 * 2 * 0.5, 1e-9);
  EXPECT_FALSE(second);
}

TEST(TopolUtilsSplitBody, BadArgumentsAreRefused) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const shared_ptr<IVEKTopolBody> box = RealUnitCube();
  const double up[3] = {0, 0, 1};
  const double notANumber[3] = {0, 0, std::nan("")};
  shared_ptr<IVEKTopolBody> first;
  shared_ptr<IVEKTopolBody> second;
  EXPECT_EQ(utils->SplitBody(shared_ptr<IVEKTopolBody>(), up, RealFactory(), first, second), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(utils->SplitBody(box, up, shared_ptr<IVEKTopolBodyFactory>(), first, second), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(utils->SplitBody(box, nullptr, RealFactory(), first, second), VEK_INVALID_ARGUMENT);
  // A NaN component counts as a bad argument, unlike a direction that is merely too short, which
  // gives VEK_NOT_AVAILABLE.
  EXPECT_EQ(utils->SplitBody(box, notANumber, RealFactory(), first, second), VEK_INVALID_ARGUMENT);
  EXPECT_FALSE(first || second);
}

TEST(TopolUtilsSplitBody, KernelFailuresArePassedOn) {
  const shared_ptr<CVEKTopolUtils> utils = MakeTopolUtils();
  const double up[3] = {0, 0, 1};
  // A fake solid with a bottom face at z = 0 and a top face at z = 4.
  const auto makeBody = [] {
    const double box[6] = {0, 0, 0, 1, 1, 4};
    const shared_ptr<FakeBody> body = MakeFakeBody(2, box);
    // Face 0 is turned downwards and face 1 is moved up to z = 4, which gives two planes across z
    // that lie 4 apart.
    body->faces[0]->surface->normal[2] = -1;
    body->faces[1]->surface->point[2] = 4;
    return body;
  };
  {
    const shared_ptr<FakeFactory> factory(new FakeFactory);
    // The codes differ, 17 here and 18 below, so each expectation shows which kernel call the
    // result came from.
    factory->createBlockResult = 17;
    shared_ptr<IVEKTopolBody> first;
    shared_ptr<IVEKTopolBody> second;
    EXPECT_EQ(utils->SplitBody(makeBody(), up, factory, first, second), 17);
  }
  {
    const shared_ptr<FakeBody> body = makeBody();
    // SplitBody cuts copies of the body, so a copy that fails ends the call with its code.
    body->copyResult = 18;
    shared_ptr<IVEKTopolBody> first;
    shared_ptr<IVEKTopolBody> second;
    EXPECT_EQ(utils->SplitBody(body, up, shared_ptr<FakeFactory>(new FakeFactory), first, second), 18);
  }
  {
    // The second cut fails: the first part is kept.
    const shared_ptr<FakeBody> body = makeBody();
    int cuts = 0;
    body->boolean = [&cuts](vek_long op, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long& error,
                            vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
      EXPECT_EQ(op, eVEKBooleanSubtract);
      // The counter is raised before it is compared: the first cut gives error 0 and one body, the
      // second gives error 1 and no body.
      error = ++cuts == 2 ? 1 : 0;
      results.resize(error == 0 ? 1 : 0);
      if (error == 0) results[0] = MakeFakeBody(1);
    };
    shared_ptr<IVEKTopolBody> first;
    shared_ptr<IVEKTopolBody> second;
    const shared_ptr<FakeFactory> factory(new FakeFactory);
    // An error reported by the cut itself becomes VEK_NOT_AVAILABLE, whereas the failing return
    // codes above come back unchanged.
    EXPECT_EQ(utils->SplitBody(body, up, factory, first, second), VEK_NOT_AVAILABLE);
    EXPECT_EQ(cuts, 2);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    ASSERT_EQ(factory->blockParams.size(), 2u);
    // The mid-plane lies at (0 + 4) / 2 = 2, the base height of the block, and the block's own
    // height is the distance 4 between the planes.
    EXPECT_EQ(factory->blockParams[0][2], 2.0);
    EXPECT_EQ(factory->blockParams[0][8], 4.0);
  }
}

TEST(TopolUtilsIsParallel, ZerosMustMatchAndRatiosAgree) {
  struct Case {
    Point3 a;
    Point3 b;
    bool parallel;
  };
  // Components are compared as ratios. For (1, 2, 3) and (-0.5, -1, -1.5) each ratio is -0.5, so
  // the vectors are parallel; for (1, 2, 0) and (2, 4.1, 0) the ratios are 2 and 2.05, far more
  // than 2^-23 apart.
  const Case cases[] = {
      {{1, 0, 0}, {2, 0, 0}, true},
      {{1, 0, 0}, {-3, 0, 0}, true},  // opposite directions count
      {{1, 2, 0}, {2, 4, 0}, true},
      {{1, 2, 3}, {-0.5, -1, -1.5}, true},
      {{1, 1, 1}, {1, 1, 1 + 1e-9}, true},  // ratios within 2^-23
      {{1, 2, 0}, {2, 4.1, 0}, false},
      {{1, 0, 0}, {1, 1e-300, 0}, false},  // a zero component must stay exactly zero
      {{1, 1e-300, 0}, {1, 0, 0}, false},
      {{0, 0, 1}, {0, 1, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CVEKTopolUtils::IsParallel(c.a.data(), c.b.data()), c.parallel)
        << c.a[0] << " " << c.a[1] << " " << c.a[2] << " / " << c.b[0] << " " << c.b[1] << " " << c.b[2];
}

}  // namespace
