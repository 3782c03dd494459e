/*
 * Checks the axis-aligned box by building boxes from literal numbers and comparing its results
 * with values worked out by hand. The two six-number orders are first shown to lead to the same
 * box. Measures, enlargement and finiteness follow, and a table then runs pairs of boxes through
 * widening and the disjointness test. The comparisons are exact, so the inputs are numbers whose
 * results carry no rounding error.
 */
#include "utils/box.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using vek::Box;

Box MakeBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  return Box{{{x0, y0, z0}}, {{x1, y1, z1}}};
}

TEST(BoxTest, ConversionsKeepEachOrderOfSixDoubles) {
  const double minMax[6] = {1, 2, 3, 4, 5, 6};
  const Box box = Box::FromMinMax(minMax);
  EXPECT_EQ(box.min, (std::array<double, 3>{{1, 2, 3}}));
  EXPECT_EQ(box.max, (std::array<double, 3>{{4, 5, 6}}));
  EXPECT_EQ(box.MinMax(), (std::array<double, 6>{{1, 2, 3, 4, 5, 6}}));
  double back[6] = {0, 0, 0, 0, 0, 0};
  box.ToMinMax(back);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], minMax[i]) << i;

  // Minimum and maximum of x, then of y, then of z.
  const double interleaved[6] = {1, 4, 2, 5, 3, 6};
  const Box same = Box::FromInterleaved(interleaved);
  EXPECT_EQ(same.min, box.min);
  EXPECT_EQ(same.max, box.max);
}

TEST(BoxTest, DiagonalEnlargementAndFiniteness) {
  const Box box = MakeBox(-1, 0, 0, 1, 2, 1);
  // The sides are 2, 2 and 1, so the diagonal is sqrt(4 + 4 + 1) = 3 exactly.
  EXPECT_EQ(box.Diagonal(), 3.0);
  EXPECT_EQ(Box().Diagonal(), 0.0);
  const Box enlarged = box.Enlarged(0.5);
  EXPECT_EQ(enlarged.min, (std::array<double, 3>{{-1.5, -0.5, -0.5}}));
  EXPECT_EQ(enlarged.max, (std::array<double, 3>{{1.5, 2.5, 1.5}}));

  EXPECT_TRUE(box.IsFinite());
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double bad : {inf, -inf, nan}) {
    // Puts the bad value in each of the six places in turn, so that no coordinate can be left out
    // of the check.
    for (int i = 0; i < 6; ++i) {
      double values[6] = {0, 0, 0, 1, 1, 1};
      values[i] = bad;
      EXPECT_FALSE(Box::FromMinMax(values).IsFinite()) << bad << " at " << i;
    }
  }
}

// Pairs of boxes: the box around both, and whether they lie apart.
TEST(BoxTest, WideningAndDisjointnessOfPairs) {
  // Boxes count as apart only when the distance exceeds 2^-23; at exactly that distance they still
  // touch. Both 1 + 2^-23 and 1 + 2^-22 are exact in a double, so the cases on either side of the
  // limit are sharp.
  const double gap = std::ldexp(1.0, -23);
  struct Case {
    const char* name;
    Box a;
    Box b;
    Box around;
    bool disjoint;
  };
  const Case cases[] = {
      {"overlapping", MakeBox(0, 0, 0, 2, 2, 2), MakeBox(1, 1, 1, 3, 3, 3), MakeBox(0, 0, 0, 3, 3, 3), false},
      {"nested", MakeBox(0, 0, 0, 4, 4, 4), MakeBox(1, 1, 1, 2, 2, 2), MakeBox(0, 0, 0, 4, 4, 4), false},
      {"touching in x", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(1, 0, 0, 2, 1, 1), MakeBox(0, 0, 0, 2, 1, 1), false},
      {"apart by the gap in y", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0, 1 + gap, 0, 1, 2, 1), MakeBox(0, 0, 0, 1, 2, 1),
       false},
      {"apart by twice the gap in y", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0, 1 + 2 * gap, 0, 1, 2, 1),
       MakeBox(0, 0, 0, 1, 2, 1), true},
      {"apart in z only", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0, 0, -3, 1, 1, -2), MakeBox(0, 0, -3, 1, 1, 1), true},
      {"crossing", MakeBox(0, -5, 0, 1, 5, 1), MakeBox(-5, 0, 0, 5, 1, 1), MakeBox(-5, -5, 0, 5, 5, 1), false},
  };
  for (const Case& c : cases) {
    // Both results must be the same whichever box comes first.
    for (const bool swapped : {false, true}) {
      const Box& first = swapped ? c.b : c.a;
      const Box& second = swapped ? c.a : c.b;
      // Widen changes the box it is called on, so it works on a copy and first stays intact for
      // the disjointness check.
      Box widened = first;
      widened.Widen(second);
      EXPECT_EQ(widened.min, c.around.min) << c.name << (swapped ? ", swapped" : "");
      EXPECT_EQ(widened.max, c.around.max) << c.name << (swapped ? ", swapped" : "");
      EXPECT_EQ(first.Disjoint(second), c.disjoint) << c.name << (swapped ? ", swapped" : "");
    }
  }
}

}  // namespace
