// A box minus solids: the solids well inside it become voids, and whatever else the tools do
// (touch the box, overlap each other, hold voids of their own) still gives the Boolean's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/real_bodies.h"
#include "tests/system/face_history_checks.h"
#include "vek/kernel_extensions.h"

namespace vek_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

shared_ptr<IVEKTopolBody> Hollow(const Point3& min, const Point3& max, const Point3& centre, double radius) {
  vek_long error = 0;
  const auto result = Combine(RealBox(min, max), eVEKBooleanSubtract, {RealSphere(centre, radius)}, error);
  return result.size() == 1 ? result.front() : shared_ptr<IVEKTopolBody>();
}

// A cube with a slab cut from its upper side along y, well inside the box of the tests: an L of
// volume 80 that holds the box of its notch.
shared_ptr<IVEKTopolBody> Notched() {
  vek_long error = 0;
  const auto result =
      Combine(RealBox({1, 1, 1}, {6, 6, 6}), eVEKBooleanSubtract, {RealBox({3, 0, 3}, {7, 7, 7})}, error);
  return result.size() == 1 ? result.front() : shared_ptr<IVEKTopolBody>();
}

struct Case {
  std::string name;
  std::vector<shared_ptr<IVEKTopolBody>> tools;
  double volume;
  std::size_t bodies;
  std::size_t faces;  // of all result bodies
};

TEST(EnclosedSubtraction, GivesTheVolumesAndFacesOfTheBoolean) {
  const double ball = 4.0 / 3.0 * kPi;
  const std::vector<Case> cases = {
      {"two solids well inside", {RealBox({2, 2, 2}, {4, 4, 4}), RealSphere({7, 7, 7}, 1)}, 1000 - 8 - ball, 1, 13},
      {"solids apart, one in the other's notch", {Notched(), RealSphere({4.5, 3.5, 4.5}, 1)}, 1000 - 80 - ball, 1, 15},
      {"a solid on the boundary", {RealBox({0, 0, 0}, {4, 4, 4})}, 1000 - 64, 1, 9},
      {"solids that overlap", {RealBox({2, 2, 2}, {5, 5, 5}), RealBox({4, 4, 4}, {7, 7, 7})}, 1000 - 53, 1, 18},
      {"a solid with a void", {Hollow({2, 2, 2}, {8, 8, 8}, {5, 5, 5}, 1)}, 1000 - 216 + ball, 2, 13},
  };
  for (const Case& c : cases) {
    vek_long error = 0;
    const auto result = Combine(RealBox({0, 0, 0}, {10, 10, 10}), eVEKBooleanSubtract, c.tools, error);
    EXPECT_EQ(0, error) << c.name;
    EXPECT_NEAR(c.volume, TotalMeasure(result), 1e-6 * c.volume) << c.name;
    EXPECT_EQ(c.bodies, result.size()) << c.name;
    std::size_t faces = 0;
    for (const auto& body : result) faces += FacesOf(body).size();
    EXPECT_EQ(c.faces, faces) << c.name;
  }
}

TEST(EnclosedSubtraction, EveryFaceComesWholeFromAnInput) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {10, 10, 10});
  const shared_ptr<IVEKTopolBody> sphere = RealSphere({5, 5, 5}, 2);
  vek_long error = 0;
  const auto result = Combine(box, eVEKBooleanSubtract, {sphere}, error);
  ASSERT_EQ(1u, result.size());
  std::vector<shared_ptr<IVEKTopolFace>> inputFaces = FacesOf(box);
  for (const auto& face : FacesOf(sphere)) inputFaces.push_back(face);
  ExpectEachFaceWholeFrom(result.front(), inputFaces);
}

}  // namespace
}  // namespace vek_test
