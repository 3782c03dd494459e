// The topology utilities as an object: its interfaces and its factory.
#include "tests/topology/topology_fixtures.h"
#include "vek/exports.h"

namespace {

TEST(TopolUtilsInterface, AnswersForItsInterfaceAndTheRootOnly) {
  const shared_ptr<IVEKTopolUtils> utils = VEK_Geometry::CreateTopolUtils();
  ASSERT_TRUE(utils);
  shared_ptr<IVEKTopolUtils> asUtils;
  // The type of the pointer inside the any selects the interface, and the shared_ptr it points to
  // receives the result.
  boost::any target = &asUtils;
  EXPECT_EQ(utils->GetInterface(target), VEK_OK);
  EXPECT_EQ(asUtils, utils);
  shared_ptr<IVEKUnknown> root;
  target = &root;
  EXPECT_EQ(utils->GetInterface(target), VEK_OK);
  EXPECT_TRUE(root);
  shared_ptr<IVEKTopolBody> other;
  target = &other;
  // A refused request leaves the target empty.
  EXPECT_EQ(utils->GetInterface(target), VEK_NO_INTERFACE);
  EXPECT_FALSE(other);
  // Each call creates an object of its own, not a shared instance.
  EXPECT_NE(VEK_Geometry::CreateTopolUtils(), utils);
}

}  // namespace
