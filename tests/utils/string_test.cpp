#include <gtest/gtest.h>

#include <string>

#include "vek/utils.h"

namespace {

TEST(CVEKStringTest, FormatTakesWideStringsForPercentS) {
  CVEKString s;
  s.Format(L"CopyFile failed, from = %s to = %s GetLastError = %d\n", L"/a/b", L"/c", 2);
  EXPECT_EQ(std::wstring(s), L"CopyFile failed, from = /a/b to = /c GetLastError = 2\n");
}

TEST(CVEKStringTest, FormatTreatsLongAsThirtyTwoBits) {
  const vek_long code = -7;
  CVEKString s;
  s.Format(L"Error in Boolean operations! Error code = %ld\n", code);
  EXPECT_EQ(std::wstring(s), L"Error in Boolean operations! Error code = -7\n");
  s.Format(L"%d|%5d|%-3d|%%|%x|%lld", 42, 7, 1, 255, 1LL << 40);
  EXPECT_EQ(std::wstring(s), L"42|    7|1  |%|ff|1099511627776");
}

TEST(CVEKStringTest, FormatGrowsForLongTextAndAppends) {
  const std::wstring big(5000, L'x');
  CVEKString s;
  s.Format(L"[%s]", big.c_str());
  EXPECT_EQ(std::wstring(s).size(), big.size() + 2);
  s = L"a";
  s += CVEKString(L"b");
  s += L"c";
  EXPECT_EQ(std::wstring(s), L"abc");
  EXPECT_FALSE(s.IsEmpty());
}

}  // namespace
