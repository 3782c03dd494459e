// The sweep finds exactly the pairs of boxes that the box test finds among all pairs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "enumeration/candidate_pairs.h"
#include "utils/box.h"

namespace vek_test {
namespace {

using Box = std::array<double, 6>;

std::vector<vek::Box> Boxes(const std::vector<Box>& values) {
  std::vector<vek::Box> boxes;
  for (const Box& box : values) boxes.push_back(vek::Box::FromMinMax(box.data()));
  return boxes;
}

std::vector<std::vector<std::size_t>> AllPairs(const std::vector<Box>& inputs, const std::vector<Box>& records) {
  const std::vector<vek::Box> a = Boxes(inputs), b = Boxes(records);
  std::vector<std::vector<std::size_t>> pairs(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t r = 0; r < b.size(); ++r)
      if (!a[i].Disjoint(b[r])) pairs[i].push_back(r);
  return pairs;
}

std::vector<std::vector<std::size_t>> Swept(const std::vector<Box>& inputs, const std::vector<Box>& records) {
  const std::vector<vek::Box> a = Boxes(inputs), b = Boxes(records);
  std::vector<const vek::Box*> first, second;
  for (const vek::Box& box : a) first.push_back(&box);
  for (const vek::Box& box : b) second.push_back(&box);
  return vek::CandidatePairs(first, second);
}

TEST(CandidatePairs, BoxesAtTheEdgeOfTheGapAreFoundAsTheBoxTestFindsThem) {
  const double gap = 1.1920928955078125e-07;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Box> records = {{0, 0, 0, 1, 1, 1}, {2, 0, 0, 3, 1, 1}, {0, 2, 0, 1, 3, 1}, {1, 1, 1, 1, 1, 1}};
  const std::vector<Box> inputs = {{1 + gap, 0, 0, 2 - gap, 1, 1},  // apart from both by exactly the gap: touches both
                                   {1 + 2 * gap, 0, 0, 2 - 2 * gap, 1, 1},  // apart by more: touches neither
                                   {-1, -1, -1, 5, 5, 5},                   // holds every box
                                   {0.5, 1 + gap, 0, 0.6, 2 - gap, 0.1},    // between two along y
                                   {nan, 0, 0, 1, 1, 1},                    // a bound that is no number
                                   {1, 1, 1, 1, 1, 1},                      // a point on a corner
                                   {5, 5, 5, 4, 4, 4}};                     // inverted
  EXPECT_EQ(AllPairs(inputs, records), Swept(inputs, records));
  EXPECT_EQ(AllPairs(records, inputs), Swept(records, inputs));
}

TEST(CandidatePairs, ManyBoxesGiveThePairsOfTheBoxTestInOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> corner(0.0, 100.0), size(0.0, 8.0);
  const auto some = [&](std::size_t count) {
    std::vector<Box> boxes;
    for (std::size_t n = 0; n < count; ++n) {
      Box box;
      for (int k = 0; k < 3; ++k) {
        box[k] = std::round(corner(random));  // shared bounds on a grid, as faces that touch have
        box[k + 3] = box[k] + std::round(size(random));
      }
      boxes.push_back(box);
    }
    return boxes;
  };
  const std::vector<Box> inputs = some(400), records = some(300);
  EXPECT_EQ(AllPairs(inputs, records), Swept(inputs, records));
  EXPECT_TRUE(Swept({}, records).empty());
  EXPECT_EQ(std::vector<std::vector<std::size_t>>(inputs.size()), Swept(inputs, {}));
}

}  // namespace
}  // namespace vek_test
