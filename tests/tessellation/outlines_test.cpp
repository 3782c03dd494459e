// Edge polylines and body outlines on fake edges.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_kernel.h"
#include "tests/tessellation/tess_test_support.h"

namespace {

using testing::ElementsAre;
using vek_test::FakeEdge;

std::vector<double> Doubles(const vek_shared_array<double>& points) {
  return std::vector<double>(points.begin(), points.end());
}

// The ends differ from the polylines most tests pass in: x is 1 at the start and 4 at the end. A
// result of 1, 0, 0, 4, 0, 0 therefore shows that the chord between the ends was used instead of a
// polyline.
shared_ptr<FakeEdge> Edge(std::vector<double> polyline, double length = 1.0) {
  shared_ptr<FakeEdge> edge(new FakeEdge);
  edge->start[0] = 1;
  edge->end[0] = 4;
  edge->curve->polyline = std::move(polyline);
  edge->curve->length = length;
  return edge;
}

TEST(CurveTessellationTest, ANullEdgeGivesNothing) {
  vek_shared_array<double> points;
  // Starts at a value other than 0, so the check below proves that the call writes the length even
  // when it fails.
  double length = 5.0;
  EXPECT_EQ(VEKTesselatorUtils::GetCurveTesselation(shared_ptr<IVEKTopolEdge>(), 0.2, points, length),
            VEK_NOT_AVAILABLE);
  EXPECT_EQ(length, 0.0);
  EXPECT_TRUE(points.empty());
}

// The expected chords fit 0.001 * (1 + length * factor). Length 10 with factor 0.2 gives 0.001 * 3
// = 0.003, as does length 2 with factor 1, while length 0 leaves the base of 0.001.
TEST(CurveTessellationTest, TheChordFollowsTheLengthAndAnEmptyCurveGivesItsEnds) {
  struct Case {
    double length;
    double factor;
    double chord;
  };
  for (const Case& c : {Case{10.0, 0.2, 0.003}, Case{0.0, 0.2, 0.001}, Case{2.0, 1.0, 0.003}}) {
    const shared_ptr<FakeEdge> edge = Edge({}, c.length);
    vek_shared_array<double> points;
    double length = -1.0;
    EXPECT_EQ(VEKTesselatorUtils::GetCurveTesselation(edge, c.factor, points, length), VEK_OK);
    EXPECT_DOUBLE_EQ(length, c.length);
    // One request only: an empty polyline is not asked for again at a coarser tolerance here,
    // unlike in the body outlines further down.
    ASSERT_EQ(edge->curve->requestedTolerances.size(), 1u);
    EXPECT_NEAR(edge->curve->requestedTolerances[0], c.chord, 1e-15);
    EXPECT_THAT(Doubles(points), ElementsAre(1, 0, 0, 4, 0, 0));
  }
}

TEST(CurveTessellationTest, ACurvesPolylineIsReturnedAsItIs) {
  const shared_ptr<FakeEdge> edge = Edge({1, 0, 0, 2, 1, 0, 4, 0, 0});
  vek_shared_array<double> points;
  double length = 0.0;
  EXPECT_EQ(VEKTesselatorUtils::GetCurveTesselation(edge, 0.2, points, length), VEK_OK);
  EXPECT_THAT(Doubles(points), ElementsAre(1, 0, 0, 2, 1, 0, 4, 0, 0));
}

// With neither a polyline nor readable ends there is nothing to write, yet the call still reports
// VEK_OK. A caller can tell this case by the length of 0, not by the result code.
TEST(CurveTessellationTest, UnreadableEndsLeaveThePointsAlone) {
  const shared_ptr<FakeEdge> edge = Edge({});
  edge->endsResult = VEK_NOT_AVAILABLE;
  vek_shared_array<double> points;
  // Three floats' worth of earlier content, marked with a 7, show that the array is neither
  // cleared nor resized.
  points.resize(3);
  points[0] = 7;
  double length = 1.0;
  EXPECT_EQ(VEKTesselatorUtils::GetCurveTesselation(edge, 0.2, points, length), VEK_OK);
  EXPECT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], 7);
  EXPECT_EQ(length, 0.0);
}

// Owns the buffer that GetBodyOutLines allocates and grows through the reference. The count is in
// segments of two points, so 6 floats each. Do not copy an Outline: both copies would free the
// same block.
struct Outline {
  float* buffer = nullptr;
  vek_long count = 0;
  ~Outline() { vek::tess::FreeBlock(buffer); }
  std::vector<float> Floats() const { return tess_test::Floats(buffer, static_cast<std::size_t>(count) * 6); }
};

// Only one of the six box numbers can be non-zero, so the box shrinks to a line and its diagonal
// equals the argument. The outline tolerances follow from that diagonal.
shared_ptr<vek_test::FakeBody> BodyWith(const std::vector<shared_ptr<FakeEdge>>& edges, double diagonal = 1.0) {
  const double box[6] = {0, 0, 0, diagonal, 0, 0};
  shared_ptr<vek_test::FakeBody> body = vek_test::MakeFakeBody(0, box);
  body->edges.assign(edges.begin(), edges.end());
  return body;
}

TEST(BodyOutlinesTest, APolylineBecomesSegmentsAppendedToTheBuffer) {
  Outline outline;
  std::vector<std::size_t> sizes;
  {
    // The gate sees the size of each allocation and lets it through by returning true. The inner
    // scope ends the recording before the second body is added.
    tess_test::ScopedAllocationGate recording([&sizes](std::size_t bytes) {
      sizes.push_back(bytes);
      return true;
    });
    EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(BodyWith({Edge({0, 0, 0, 1, 0, 0, 1, 1, 0})}), outline.buffer,
                                                    outline.count, 1.0, 50));
  }
  // Three points make two segments. The middle point 1, 0, 0 is written twice, as the end of the
  // first segment and the start of the second.
  EXPECT_EQ(outline.count, 2);
  EXPECT_THAT(outline.Floats(), ElementsAre(0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0));
  // Room for 256 points at the first segment.
  EXPECT_THAT(sizes, ElementsAre(256u * 3 * sizeof(float)));

  // A second body appends after the first; its edge without a polyline becomes its chord.
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(BodyWith({Edge({})}), outline.buffer, outline.count, 1.0, 50));
  EXPECT_EQ(outline.count, 3);
  const std::vector<float> floats = outline.Floats();
  // The first 12 floats are the two segments of the first body.
  EXPECT_THAT(std::vector<float>(floats.begin() + 12, floats.end()), ElementsAre(1, 0, 0, 4, 0, 0));
}

// The attempts use one, two and three times the first tolerance, which is 0.005 for a diagonal of
// 100. The fake curve returns nothing twice, so the third attempt delivers the polyline and the
// chord is not needed.
TEST(BodyOutlinesTest, ThreeTolerancesAreTriedBeforeTheChord) {
  const shared_ptr<FakeEdge> edge = Edge({0, 0, 0, 1, 0, 0});
  edge->curve->emptyAttempts = 2;
  Outline outline;
  VEKTesselatorUtils::GetBodyOutLines(BodyWith({edge}, 100.0), outline.buffer, outline.count, 1.0, 50);
  ASSERT_EQ(edge->curve->requestedTolerances.size(), 3u);
  EXPECT_NEAR(edge->curve->requestedTolerances[0], 0.005, 1e-15);
  EXPECT_NEAR(edge->curve->requestedTolerances[1], 0.010, 1e-15);
  EXPECT_NEAR(edge->curve->requestedTolerances[2], 0.015, 1e-15);
  EXPECT_THAT(outline.Floats(), ElementsAre(0, 0, 0, 1, 0, 0));
}

// One point cannot form a segment. Had it been written as it is, each later point would pair with
// the wrong neighbour. The edge instead goes through the three attempts and ends as its chord,
// ahead of the second edge's segment.
TEST(BodyOutlinesTest, ASinglePointPolylineCountsAsNoneAndKeepsSegmentsPaired) {
  const shared_ptr<FakeEdge> single = Edge({2, 2, 2});
  Outline outline;
  VEKTesselatorUtils::GetBodyOutLines(BodyWith({single, Edge({0, 0, 0, 1, 0, 0})}), outline.buffer, outline.count, 1.0,
                                      50);
  EXPECT_EQ(single->curve->requestedTolerances.size(), 3u);
  EXPECT_EQ(outline.count, 2);
  EXPECT_THAT(outline.Floats(), ElementsAre(1, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0, 0));
}

// Unreadable ends rule an edge out even though its curve has a usable polyline. The call returns
// true in all three cases, a null body included, and the buffer stays null because it is allocated
// only when a first segment is stored.
TEST(BodyOutlinesTest, EdgesWithoutEndsAreSkippedAndABodyWithoutEdgesChangesNothing) {
  const shared_ptr<FakeEdge> unreadable = Edge({0, 0, 0, 1, 0, 0});
  unreadable->endsResult = VEK_NOT_AVAILABLE;
  Outline outline;
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(BodyWith({unreadable}), outline.buffer, outline.count, 1.0, 50));
  EXPECT_EQ(outline.count, 0);
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(BodyWith({}), outline.buffer, outline.count, 1.0, 50));
  EXPECT_EQ(outline.buffer, nullptr);
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(shared_ptr<IVEKTopolBody>(), outline.buffer, outline.count, 1, 50));
}

TEST(BodyOutlinesTest, ABufferThatCannotGrowKeepsItsSegments) {
  Outline outline;
  VEKTesselatorUtils::GetBodyOutLines(BodyWith({Edge({0, 0, 0, 1, 0, 0})}), outline.buffer, outline.count, 1.0, 50);
  ASSERT_EQ(outline.count, 1);
  // Only the pointer and the count pass from call to call, not the room left in the block, so the
  // second call has to ask for memory even for a single segment.
  tess_test::ScopedAllocationGate failing([](std::size_t) { return false; });
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(BodyWith({Edge({5, 5, 5, 6, 6, 6})}), outline.buffer, outline.count,
                                                  1.0, 50));
  // The new segment is dropped and the call still returns true, so the unchanged count is the only
  // sign of the failure.
  EXPECT_EQ(outline.count, 1);
  EXPECT_THAT(outline.Floats(), ElementsAre(0, 0, 0, 1, 0, 0));
}

}  // namespace
