/*
 * Checks that GUIDs are ordered by their bytes in memory, which on a little-endian machine is not
 * the order of their numbers, and that set_guid keeps to that order.
 */
#include <gtest/gtest.h>

#include "vek/guid.h"

namespace {

GUID Make(std::uint32_t d1, std::uint8_t last = 0) {
  GUID g = {d1, 0, 0, {0, 0, 0, 0, 0, 0, 0, last}};
  return g;
}

TEST(GuidOrderTest, OrderFollowsTheBytesInMemoryNotTheNumbers) {
  // 0x100 lies in memory as 00 01 00 00, 0x1 as 01 00 00 00.
  const GUID a = Make(0x100);
  const GUID b = Make(0x1);
  guid_utils::compare less;
  EXPECT_TRUE(less(a, b));
  EXPECT_FALSE(less(b, a));
  EXPECT_FALSE(less(a, a));
  // With equal Data1, the last byte decides.
  EXPECT_TRUE(less(Make(5, 1), Make(5, 2)));
}

TEST(GuidOrderTest, SetKeepsEachGuidOnceInByteOrder) {
  set_guid ids;
  ids.insert(Make(0x1));
  ids.insert(Make(0x100));
  ids.insert(Make(0x1));
  ASSERT_EQ(ids.size(), 2u);
  // By number 0x1 would come first.
  EXPECT_EQ(ids.begin()->Data1, 0x100u);
  EXPECT_TRUE(guid_utils::is_null(guid_utils::null_guid()));
  EXPECT_FALSE(guid_utils::is_null(Make(1)));
}

}  // namespace
