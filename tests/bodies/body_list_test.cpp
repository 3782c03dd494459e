// Body lists compared, copied, united, combined and measured.
#include <array>
#include <cmath>

#include "bodies/body_list.h"
#include "tests/bodies/body_fixtures.h"
#include "tests/support/fake_kernel.h"

namespace {

using namespace vek_test;

// An id of 0 passes the null GUID instead of TestGuid(0); it suits tests that do not compare
// identities.
shared_ptr<IVEKBody> BoxBody(double x0, double y0, double z0, double x1, double y1, double z1, std::uint32_t id = 0) {
  return VEK_Geometry::Instance(Box(x0, y0, z0, x1, y1, z1), id == 0 ? guid_utils::null_guid() : TestGuid(id));
}

// The list must hold no null handles, because Volume calls through each one.
double TotalVolume(const CBodyList& list) {
  double v = 0;
  for (const auto& body : list) v += Volume(body);
  return v;
}

// The visitor keeps a pointer to its log, so the log must outlive it and stay in place. The log
// also holds a handle to each body it saw, which keeps those bodies alive and makes them shared.
struct VisitLog {
  std::vector<shared_ptr<IVEKBody>> seen;
  vek::BodyVisitor Visitor() {
    return [this](const shared_ptr<IVEKBody>& b) { seen.push_back(b); };
  }
};

// Both bodies have the same geometry, so only their GUIDs can tell them apart.
TEST(BodyListTest, IsEqualComparesGuidsIgnoringOrderAndNullHandles) {
  const auto a = BoxBody(0, 0, 0, 1, 1, 1, 1);
  const auto b = BoxBody(0, 0, 0, 1, 1, 1, 2);
  const shared_ptr<IVEKBody> none;
  struct Case {
    CBodyList mine;
    CBodyList other;
    bool equal;
  };
  // The rows fit two conditions: equal numbers of non-null handles, and every GUID of the other
  // list present in this one. Duplicates are not paired off, so the order of the operands matters:
  // {a, b} equals {a, a}, but {a, a} does not equal {a, b}, as b is missing from it.
  const Case cases[] = {
      {{a, b}, {b, a}, true}, {{a, b}, {a, a}, true}, {{a, a}, {a, b}, false},    {{a}, {a, b}, false},
      {{}, {}, true},         {{a, none}, {a}, true}, {{a, b}, {a, none}, false}, {{none}, {none, none}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mine.IsEqual(c.other), c.equal);
}

TEST(BodyListTest, CopyToEmptiesTheTargetAndSkipsFailedCopies) {
  ScopedFakeKernel fake;
  auto good = MakeFakeBody(1);
  auto bad = MakeFakeBody(1);
  bad->copyResult = 4;
  const auto a = VEK_Geometry::Instance(good, TestGuid(1));
  const auto b = VEK_Geometry::Instance(bad, TestGuid(2));
  const CBodyList list = {a, shared_ptr<IVEKBody>(), b};
  // The target starts with three bodies and ends with one: its old content is dropped, the null
  // handle is skipped and the body whose copy fails with 4 is left out. The survivor is a new
  // object with the same GUID.
  CBodyList target = {a, b, a};
  list.CopyTo(target);
  ASSERT_EQ(target.size(), 1u);
  EXPECT_NE(target.front(), a);
  EXPECT_EQ(GuidOf(target.front()), TestGuid(1));
}

TEST(BodyListTest, UniteOfOverlappingBoxesAddsUpAndVisitsEveryResult) {
  CBodyList list = {BoxBody(0, 0, 0, 2, 2, 2), BoxBody(1, 1, 1, 3, 3, 3), BoxBody(10, 0, 0, 11, 1, 1)};
  // The flag starts as true so that the check below proves Unite clears it on success.
  bool failed = true;
  VisitLog log;
  EXPECT_EQ(list.Unite(failed, log.Visitor()), 2u);
  EXPECT_FALSE(failed);
  // The first two boxes share a unit cube, so their union is 8 + 8 - 1 = 15; the third box touches
  // neither and stays a body of its own with volume 1.
  EXPECT_NEAR(TotalVolume(list), 15.0 + 1.0, 1e-6);
  EXPECT_EQ(log.seen, std::vector<shared_ptr<IVEKBody>>(list.begin(), list.end()));
}

TEST(BodyListTest, UniteKeepsABodyOthersHoldAndRewrapsOneOnlyTheListHeld) {
  // This variable is a second handle beside the list's, which is what makes the body count as held
  // by others, so object and GUID must both survive.
  const auto held = BoxBody(0, 0, 0, 1, 1, 1, 5);
  CBodyList list = {held};
  bool failed = false;
  list.Unite(failed, [](const shared_ptr<IVEKBody>&) {});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front(), held);
  EXPECT_EQ(GuidOf(list.front()), TestGuid(5));

  // The body is made inside the initialiser, so after this statement the list has the only handle.
  // Keeping it in a variable first would turn this into the held case above.
  CBodyList alone = {BoxBody(0, 0, 0, 1, 1, 1, 6)};
  alone.Unite(failed, [](const shared_ptr<IVEKBody>&) {});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_NE(GuidOf(alone.front()), TestGuid(6));

  CBodyList empty;
  EXPECT_EQ(empty.Unite(failed, vek::BodyVisitor()), 0u);  // an empty visitor is never called
}

TEST(BodyListTest, CombineWithUnionVisitsTwiceAndEmptiesTheTools) {
  CBodyList list = {BoxBody(0, 0, 0, 2, 2, 2)};
  CBodyList tools = {BoxBody(1, 1, 1, 3, 3, 3)};
  bool failed = true;
  VisitLog log;
  EXPECT_EQ(list.Combine(eVEKBooleanUnion, tools, failed, log.Visitor()), 1u);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(tools.empty());
  EXPECT_NEAR(TotalVolume(list), 15.0, 1e-6);
  // The one result is reported twice, as the same object, so a visitor must cope with repeats.
  ASSERT_EQ(log.seen.size(), 2u);
  EXPECT_EQ(log.seen[0], list.front());
  EXPECT_EQ(log.seen[1], list.front());
}

TEST(BodyListTest, CombineSubtractAndCommonOnRealBoxes) {
  struct Case {
    vek_long operation;
    double volume;
    std::size_t bodies;
  };
  // The two boxes overlap in the unit cube from 1 to 2 on each axis, so subtracting leaves 8 - 1 =
  // 7 and the common part is 1.
  for (const Case& c : {Case{eVEKBooleanSubtract, 8.0 - 1.0, 1}, Case{eVEKBooleanCommon, 1.0, 1}}) {
    // The tool has its own variable because Combine empties the tools list, and its volume is
    // still to be read afterwards.
    const auto tool = BoxBody(1, 1, 1, 3, 3, 3, 9);
    CBodyList list = {BoxBody(0, 0, 0, 2, 2, 2)};
    CBodyList tools = {tool};
    bool failed = true;
    VisitLog log;
    EXPECT_EQ(list.Combine(c.operation, tools, failed, log.Visitor()), c.bodies);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(tools.empty());
    EXPECT_NEAR(TotalVolume(list), c.volume, 1e-6);
    // The tool itself is untouched: the Boolean worked on copies.
    EXPECT_NEAR(Volume(tool), 8.0, 1e-9);
    // Visits: the list's Unite, the tools' Unite, then the result.
    EXPECT_EQ(log.seen.size(), 3u);
  }
  // A subtraction that splits the target gives one body per piece.
  CBodyList bar = {BoxBody(0, 0, 0, 3, 1, 1)};
  // The cutter covers x from 1 to 2 and sticks out of the bar by 1 in y and z, so it cuts right
  // through. Two unit cubes remain, with a total volume of 2.
  CBodyList cutter = {BoxBody(1, -1, -1, 2, 2, 2)};
  bool failed = false;
  EXPECT_EQ(bar.Combine(eVEKBooleanSubtract, cutter, failed, [](const shared_ptr<IVEKBody>&) {}), 2u);
  EXPECT_NEAR(TotalVolume(bar), 2.0, 1e-6);
}

TEST(BodyListTest, KernelFailureShowsInFailedAndRemovesTheTarget) {
  ScopedFakeKernel fake;
  auto target = MakeFakeBody(1);
  // The fake kernel reports an error and hands back no bodies; with nothing to replace the target,
  // the list ends up empty and Combine returns 0.
  target->boolean = [](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long& error,
                       vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
    error = 1;
    results.resize(0);
  };
  CBodyList list = {VEK_Geometry::Instance(target, TestGuid(1))};
  CBodyList tools = {VEK_Geometry::Instance(MakeFakeBody(1), TestGuid(2))};
  // Here the flag starts as false, so the true expected below can only come from Combine.
  bool failed = false;
  EXPECT_EQ(list.Combine(eVEKBooleanCommon, tools, failed, [](const shared_ptr<IVEKBody>&) {}), 0u);
  EXPECT_TRUE(failed);
}

TEST(BodyListTest, BoxAndDiagonal) {
  CBodyList none;
  EXPECT_EQ(none.GetDiagonal(), 0.0);
  CBodyList cube = {BoxBody(0, 0, 0, 1, 1, 1)};
  EXPECT_NEAR(cube.GetDiagonal(), std::sqrt(3.0), 1e-9);
  // The null handle adds nothing to the box. The lower y of -1 and the upper z of 4 come from the
  // second body, the lower x of 0 from the first.
  CBodyList two = {BoxBody(0, 0, 0, 1, 1, 1), shared_ptr<IVEKBody>(), BoxBody(2, -1, 0, 3, 1, 4)};
  const std::array<double, 6> box = two.GetBox().MinMax();
  const double expected[6] = {0, -1, 0, 3, 1, 4};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-9);
}

TEST(BodiesCollectionTest, GuidSetQueries) {
  const auto a = BoxBody(0, 0, 0, 1, 1, 1, 1);
  const auto b = BoxBody(0, 0, 0, 1, 1, 1, 2);
  const auto c = BoxBody(0, 0, 0, 1, 1, 1, 3);
  const shared_ptr<IVEKBody> none;
  CBodiesCollection collection;
  // Four handles give two GUIDs, as the null one is skipped and the repeated body counts once.
  collection.AddBodyIds({a, none, b, a});
  EXPECT_EQ(collection.bodyGuids.size(), 2u);
  EXPECT_TRUE(collection.ContainsBody(TestGuid(1)));
  EXPECT_FALSE(collection.ContainsBody(TestGuid(3)));
  EXPECT_FALSE(collection.HasSameBodies({a, b, c}));
  EXPECT_TRUE(collection.HasSameBodies({b, a}));
  EXPECT_TRUE(collection.HasSameBodies({b, none, a}));
  // This list has the right number of bodies but c is not in the set, so the answer cannot rest on
  // the count alone.
  EXPECT_FALSE(collection.HasSameBodies({a, c}));
  collection.AddBodyId(TestGuid(3));
  EXPECT_TRUE(collection.HasSameBodies({a, b, c}));
}

}  // namespace
