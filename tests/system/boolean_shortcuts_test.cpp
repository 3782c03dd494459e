// The Boolean's shortcuts (solids apart kept as they are, solids well inside a box subtracted as
// voids) against the kernel's general Boolean: the same bodies, faces and volumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/odd_solids.h"
#include "tests/support/real_bodies.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

struct Shape {
  std::size_t bodies = 0;
  std::size_t faces = 0;
  double volume = 0.0;
};

Shape RunBoolean(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                 const std::vector<shared_ptr<IVEKTopolBody>>& tools, bool shortcuts) {
  VEK_System::SetBooleanShortcuts(shortcuts);
  vek_long error = 0;
  const std::vector<shared_ptr<IVEKTopolBody>> result = Combine(target, operation, tools, error);
  VEK_System::SetBooleanShortcuts(true);
  EXPECT_EQ(0, error);
  Shape shape;
  shape.bodies = result.size();
  for (const auto& body : result) shape.faces += FacesOf(body).size();
  shape.volume = TotalMeasure(result);
  return shape;
}

struct Case {
  std::string name;
  shared_ptr<IVEKTopolBody> target;
  vek_long operation;
  std::vector<shared_ptr<IVEKTopolBody>> tools;
};

TEST(BooleanShortcuts, GiveTheGeneralBooleansBodiesAndFaces) {
  const shared_ptr<IVEKTopolBody> domain = RealBox({0, 0, 0}, {20, 20, 20});
  std::vector<Case> cases = {
      // Tools whose faces come split in two: the general Boolean merges the pieces back.
      {"a box minus a box of split faces", domain, eVEKBooleanSubtract, {MakeSplitBox({5, 5, 5}, {9, 8, 7}, 0)}},
      {"a box minus a cylinder of two half faces",
       domain,
       eVEKBooleanSubtract,
       {MakeSplitCylinder({10, 10, 5}, 2, 3, 6)}},
      {"solids of split faces apart",
       MakeSplitBox({0, 0, 0}, {2, 2, 2}, 1),
       eVEKBooleanUnion,
       {MakeSplitCylinder({6, 1, 0}, 2, 1, 2)}},
  };
  // Blocks a hair apart, across the distance below which the general Boolean joins them.
  for (const double gap : {0.0, 1e-7, 2e-7, 2.5e-7, 3e-7, 3.5e-7, 4e-7, 5e-7, 6e-7, 8e-7, 1e-6}) {
    cases.push_back({"blocks " + std::to_string(gap) + " apart",
                     RealBox({0, 0, 0}, {5, 4, 3}),
                     eVEKBooleanUnion,
                     {RealBox({5 + gap, 0, 0}, {8, 4, 2})}});
    cases.push_back({"a box minus blocks " + std::to_string(gap) + " apart",
                     domain,
                     eVEKBooleanSubtract,
                     {RealBox({2, 2, 2}, {5, 6, 7}), RealBox({5 + gap, 2, 2}, {8, 6, 5})}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.target);
    for (const auto& tool : c.tools) ASSERT_TRUE(tool);
    const Shape fast = RunBoolean(c.target, c.operation, c.tools, true);
    const Shape general = RunBoolean(c.target, c.operation, c.tools, false);
    EXPECT_EQ(general.bodies, fast.bodies);
    EXPECT_EQ(general.faces, fast.faces);
    EXPECT_NEAR(general.volume, fast.volume, 1e-9 * general.volume);
  }
}

}  // namespace
}  // namespace vek_test
