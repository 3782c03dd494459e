// Edges and their curves: ends, kinds, lengths and polylines.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"

namespace {

using namespace vek_test;

// Reads edges of boxes, cylinders and spheres and checks their ends, curve kinds, lengths and
// polylines against plain geometry. EndsOf collects what GetEnds returns for an edge, GetCurve
// gives its curve, and Polyline passes those ends and parameters on to Tessellate. Points and
// parameters therefore have to come from the same edge as the curve.
const double kPi = std::acos(-1.0);

struct Ends {
  double start[3];
  double end[3];
  double t0, t1;
  vek_long kind;
  double startTolerance, endTolerance;
};

Ends EndsOf(const shared_ptr<IVEKTopolEdge>& edge) {
  Ends e{};
  EXPECT_EQ(edge->GetEnds(e.start, e.end, e.t0, e.t1, e.kind, e.startTolerance, e.endTolerance), VEK_OK);
  return e;
}

double Distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Points and parameters are swapped together, since each end point belongs to its own parameter.
// The result is flat, three numbers to a point.
std::vector<double> Polyline(const shared_ptr<IVEKTopolCurve>& curve, const Ends& e, double tolerance, bool backwards) {
  vek_shared_array<double> points;
  EXPECT_EQ(curve->Tessellate(tolerance, tolerance, backwards ? e.end : e.start, backwards ? e.start : e.end,
                              backwards ? e.t1 : e.t0, backwards ? e.t0 : e.t1, points),
            VEK_OK);
  return std::vector<double>(points.begin(), points.end());
}

TEST(KernelEdge, BoxEdgesAreStraightLinesBetweenCorners) {
  for (const auto& edge : EdgesOf(RealBox({0, 0, 0}, {1, 2, 3}))) {
    const Ends e = EndsOf(edge);
    EXPECT_EQ(e.kind, eVEKCurveLine);
    for (int k = 0; k < 3; ++k) {
      // Corner coordinates are 0 or the box's size along that axis, and the sizes are 1, 2 and 3,
      // so axis k allows k + 1.
      EXPECT_TRUE(e.start[k] == 0 || e.start[k] == k + 1);
      EXPECT_TRUE(e.end[k] == 0 || e.end[k] == k + 1);
    }
    const double length = Distance(e.start, e.end);
    EXPECT_TRUE(length == 1 || length == 2 || length == 3);
    EXPECT_GT(e.startTolerance, 0.0);
    EXPECT_LT(e.endTolerance, 1e-6);
    shared_ptr<IVEKTopolCurve> curve;
    ASSERT_EQ(edge->GetCurve(curve), VEK_OK);
    double curveLength = 0;
    ASSERT_EQ(curve->GetLength(e.t0, e.t1, curveLength), VEK_OK);
    EXPECT_NEAR(curveLength, length, 1e-12);
    const std::vector<double> points = Polyline(curve, e, 0.01, false);
    // Two points: a straight line needs none between its ends, whatever the tolerance.
    ASSERT_EQ(points.size(), 6u);
    EXPECT_LT(Distance(points.data(), e.start), 1e-12);
    EXPECT_LT(Distance(points.data() + 3, e.end), 1e-12);
  }
}

TEST(KernelEdge, CirclePolylinesStayWithinTheChordTolerance) {
  const double radius = 2.0;
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, radius, 1);
  int circles = 0;
  for (const auto& edge : EdgesOf(cylinder)) {
    const Ends e = EndsOf(edge);
    // The cylinder has a straight seam edge too; only the two rims count here.
    if (e.kind != eVEKCurveCircle) continue;
    ++circles;
    shared_ptr<IVEKTopolCurve> curve;
    ASSERT_EQ(edge->GetCurve(curve), VEK_OK);
    double length = 0;
    ASSERT_EQ(curve->GetLength(e.t0, e.t1, length), VEK_OK);
    EXPECT_NEAR(length, 2 * kPi * radius, 1e-9);

    std::size_t previousCount = 0;
    for (const double tolerance : {0.1, 0.01, 0.001}) {
      const std::vector<double> points = Polyline(curve, e, tolerance, false);
      ASSERT_GE(points.size(), 6u);
      EXPECT_LT(Distance(points.data(), e.start), 1e-9);
      EXPECT_LT(Distance(points.data() + points.size() - 3, e.end), 1e-9);
      // The bound i + 3 leaves out the last point, which starts no chord.
      for (std::size_t i = 0; i + 3 < points.size(); i += 3) {
        // The chord's middle is where it lies farthest inside the circle.
        const double mx = (points[i] + points[i + 3]) / 2;
        const double my = (points[i + 1] + points[i + 4]) / 2;
        // The axis is z, so x and y give the distance from it. At radius 2 and tolerance 0.1 a
        // chord's middle has to lie at least 1.9 out.
        EXPECT_LE(radius - std::hypot(mx, my), tolerance * (1 + 1e-9));
        EXPECT_NEAR(std::hypot(points[i], points[i + 1]), radius, 1e-9);
      }
      // Each tolerance is a tenth of the one before and must bring more points; a fixed number of
      // them would fail.
      EXPECT_GT(points.size(), previousCount);
      previousCount = points.size();
    }
  }
  EXPECT_EQ(circles, 2);
}

TEST(KernelEdge, SwappedParametersRunTheOtherWay) {
  for (const auto& edge : EdgesOf(RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 1))) {
    const Ends e = EndsOf(edge);
    if (e.kind != eVEKCurveCircle) continue;
    shared_ptr<IVEKTopolCurve> curve;
    ASSERT_EQ(edge->GetCurve(curve), VEK_OK);
    const std::vector<double> forward = Polyline(curve, e, 0.01, false);
    const std::vector<double> backward = Polyline(curve, e, 0.01, true);
    ASSERT_EQ(forward.size(), backward.size());
    // Reversed by points, not by numbers, so x, y and z keep their order: with 9 numbers, offsets
    // 0, 3, 6 pair with 6, 3, 0.
    for (std::size_t i = 0; i < forward.size(); i += 3)
      EXPECT_LT(Distance(&forward[i], &backward[backward.size() - 3 - i]), 1e-12);
  }
}

TEST(KernelEdge, PoleEdgesOfASphereHaveNoCurve) {
  int degenerate = 0;
  for (const auto& edge : EdgesOf(RealSphere({0, 0, 0}, 1))) {
    const Ends e = EndsOf(edge);
    shared_ptr<IVEKTopolCurve> curve;
    // At a pole the edge shrinks to a point: it has ends, which coincide, but no curve. The seam
    // between the poles has one and takes the other branch.
    if (e.kind == eVEKCurveOther) {
      ++degenerate;
      EXPECT_EQ(edge->GetCurve(curve), VEK_NOT_AVAILABLE);
      EXPECT_FALSE(curve);
      EXPECT_LT(Distance(e.start, e.end), 1e-12);
    } else {
      EXPECT_EQ(edge->GetCurve(curve), VEK_OK);
    }
  }
  EXPECT_EQ(degenerate, 2);
}

TEST(KernelEdge, CurveRefusesUnusableTolerances) {
  const shared_ptr<IVEKTopolEdge> edge = EdgesOf(RealUnitCube()).front();
  const Ends e = EndsOf(edge);
  shared_ptr<IVEKTopolCurve> curve;
  ASSERT_EQ(edge->GetCurve(curve), VEK_OK);
  // NaN makes every ordered comparison false, so a test for `tolerance <= 0` alone would let it
  // through.
  for (const double tolerance : {0.0, -1.0, std::nan("")}) {
    vek_shared_array<double> points;
    EXPECT_EQ(curve->Tessellate(tolerance, tolerance, e.start, e.end, e.t0, e.t1, points), VEK_INVALID_ARGUMENT);
    EXPECT_TRUE(points.empty());
  }
  // A parameter range of no length gives no polyline.
  vek_shared_array<double> points;
  EXPECT_EQ(curve->Tessellate(0.01, 0.01, e.start, e.start, e.t0, e.t0, points), VEK_OK);
  EXPECT_TRUE(points.empty());
}

}  // namespace
