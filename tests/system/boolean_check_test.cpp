// The kernel's check of a Boolean's result by the volumes of its solids: a result that cannot be
// right is made again with a fuzzy tolerance, and kept suspect where that does not help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/volume_balance.h"
#include "tests/support/odd_solids.h"
#include "tests/support/real_bodies.h"
#include "vek/kernel_extensions.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

// Makes Booleans on real bodies and asks each result, through the IVEKTopolBooleanCheck extension,
// whether it is marked as suspect, then tests VolumeBalance on plain numbers. The first test
// follows the mark from a Boolean's result into a later union and into a copy. The choice between
// shortcuts and the general Boolean is a setting that stays until it is set again, so the test
// puts it back to true at its end.
bool Suspect(const shared_ptr<IVEKTopolBody>& body) {
  const shared_ptr<IVEKTopolBooleanCheck> check = VEKKernelExtension<IVEKTopolBooleanCheck>(body);
  bool suspect = false;
  EXPECT_TRUE(check);
  if (check) {
    EXPECT_EQ(VEK_OK, check->GetSuspect(suspect));
  }
  return suspect;
}

bool AnySuspect(const std::vector<shared_ptr<IVEKTopolBody>>& bodies) {
  bool any = false;
  // Suspect stands first so that it runs for each body, with its expectations; after a true `any`,
  // `||` would skip it.
  for (const auto& body : bodies) any = Suspect(body) || any;
  return any;
}

TEST(BooleanCheck, ResultsWhoseVolumesCannotBeRightAreSuspect) {
  // Its shells cross: its volume counts their common part twice, which no Boolean can take away.
  const shared_ptr<IVEKTopolBody> crossing = MakeCrossingShells({2, 2, 2}, {6, 6, 6}, {4, 4, 4}, {8, 8, 8});
  ASSERT_TRUE(crossing);
  const shared_ptr<IVEKTopolBody> domain = RealBox({0, 0, 0}, {10, 10, 10});
  struct Case {
    std::string name;
    shared_ptr<IVEKTopolBody> target;
    vek_long operation;
    std::vector<shared_ptr<IVEKTopolBody>> tools;
    bool suspect;
  };
  const Case cases[] = {
      {"a box minus a sound solid inside it", domain, eVEKBooleanSubtract, {RealSphere({5, 5, 5}, 2)}, false},
      {"a union of overlapping solids",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanUnion,
       {RealBox({1, 1, 1}, {3, 3, 3}), RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 5)},
       false},
      {"a common part", RealBox({0, 0, 0}, {2, 2, 2}), eVEKBooleanCommon, {RealSphere({2, 2, 2}, 1.5)}, false},
      {"a box minus a solid whose shells cross", domain, eVEKBooleanSubtract, {crossing}, true},
  };
  for (const bool shortcuts : {true, false}) {
    VEK_System::SetBooleanShortcuts(shortcuts);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (shortcuts ? "" : ", general Boolean"));
      vek_long error = 0;
      // A suspect result is still a result: the error stays 0 and bodies come back, so neither of
      // these checks tells it from a good one.
      const std::vector<shared_ptr<IVEKTopolBody>> result = Combine(c.target, c.operation, c.tools, error);
      EXPECT_EQ(0, error);
      ASSERT_FALSE(result.empty());
      EXPECT_EQ(c.suspect, AnySuspect(result));
      // Made of a suspect body, a body is suspect too.
      if (!c.suspect) continue;
      // The added box starts at x = 20, clear of a domain that ends at 10, so this union has
      // nothing wrong of its own and the mark has to come from its input.
      const auto after = Combine(result.front(), eVEKBooleanUnion, {RealBox({20, 0, 0}, {21, 1, 1})}, error);
      EXPECT_TRUE(AnySuspect(after));
      shared_ptr<IVEKTopolBody> copy;
      ASSERT_EQ(VEK_OK, result.front()->Copy(copy));
      EXPECT_TRUE(Suspect(copy));
    }
  }
  VEK_System::SetBooleanShortcuts(true);
  EXPECT_FALSE(Suspect(domain)) << "a primitive is no Boolean's result";
}

TEST(VolumeBalance, TellsWhatAnOperationCanGive) {
  struct Case {
    const char* name;
    vek_long operation;
    std::vector<double> inputs;  // the target first
    bool enclosed;
    std::vector<double> result;
    bool holds;
  };
  // A union of 10 and 8 has at least the larger input, 10, and at most the sum, 18, so 15 passes
  // while 9 and 19 fail. A common part of 50 and 36 cannot exceed 36. With `enclosed` set, the
  // tools' whole volume must go: 100 - 30 - 20 = 50. Each body needs a volume above zero, so {80,
  // 0} fails although 80 lies between 70 and 100.
  const Case cases[] = {
      {"a union of overlapping solids", eVEKBooleanUnion, {10, 8}, false, {15}, true},
      {"a union of solids apart", eVEKBooleanUnion, {10, 8}, false, {10, 8}, true},
      {"a union that lost a solid's region", eVEKBooleanUnion, {10, 8}, false, {9}, false},
      {"a union larger than its solids together", eVEKBooleanUnion, {10, 8}, false, {19}, false},
      {"a subtraction", eVEKBooleanSubtract, {100, 30}, false, {85}, true},
      {"a subtraction larger than its target", eVEKBooleanSubtract, {100, 30}, false, {101}, false},
      {"a subtraction of solids well inside a box", eVEKBooleanSubtract, {100, 30, 20}, true, {50}, true},
      {"a box from which a solid inside was not taken", eVEKBooleanSubtract, {100, 30}, true, {100}, false},
      {"a common part", eVEKBooleanCommon, {50, 36}, false, {20}, true},
      {"a common part larger than a side", eVEKBooleanCommon, {50, 36}, false, {50}, false},
      {"nothing in common", eVEKBooleanCommon, {50, 36}, false, {}, true},
      {"a solid turned inside out", eVEKBooleanUnion, {10, 8}, false, {-15}, false},
      {"a solid of no volume", eVEKBooleanSubtract, {100, 30}, false, {80, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.holds, VEK_System::VolumeBalance(c.operation, c.inputs, c.enclosed).Holds(c.result)) << c.name;
  }
}

}  // namespace
}  // namespace vek_test
