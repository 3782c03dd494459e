// A host that brings in the standard library's names before the library's headers: every public
// header still compiles, and its handles are boost's.
#include <memory>
#include <string>
#include <vector>

using namespace std;

#include <gtest/gtest.h>

#include <vek/exports.h>
#include <vek/system_helpers.h>
#include <vek/tessellation.h>
#include <vek/topol_utils.h>
#include <vek/utils.h>

TEST(PublicHeaders, CompileAfterUsingNamespaceStd) {
  const boost::shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  ASSERT_TRUE(db);
  vek_long count = -1;
  EXPECT_EQ(db->GetGeometryCount(count), VEK_OK);
  EXPECT_EQ(count, 0);
  const shared_ptr<int> standard = make_shared<int>(1);  // std's, with no ambiguity
  EXPECT_EQ(*standard, 1);
}
