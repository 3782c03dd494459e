/*
 * Pins the formatting and appending of CVEKString and the conversion between wide text and UTF-8.
 * The conversion is checked in both directions, because bytes that are not valid UTF-8 must also
 * come back unchanged.
 */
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
  // 1LL << 40 is 1099511627776, too large for 32 bits, so %lld must still read 64 bits although
  // %ld reads 32.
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

// Each code point at either side of a change in encoded length, with its exact bytes.
TEST(Utf8Test, CodePointsAtLengthBoundariesRoundTrip) {
  struct Case {
    wchar_t codePoint;
    std::string bytes;
  };
  // One byte reaches to 0x7F, two to 0x7FF and three to 0xFFFF; 0x10000 is the first to need four.
  // That last case needs a wchar_t of more than 16 bits.
  const Case cases[] = {
      {L'\x7F', "\x7F"},
      {static_cast<wchar_t>(0x80), "\xC2\x80"},
      {static_cast<wchar_t>(0x7FF), "\xDF\xBF"},
      {static_cast<wchar_t>(0x800), "\xE0\xA0\x80"},
      {static_cast<wchar_t>(0xFFFF), "\xEF\xBF\xBF"},
      {static_cast<wchar_t>(0x10000), "\xF0\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    // The letters on both sides show that a conversion takes neither too few nor too many bytes.
    const std::wstring text = std::wstring(L"a") + c.codePoint + L"z";
    EXPECT_EQ(VEKWideToUtf8(text), "a" + c.bytes + "z") << std::hex << static_cast<unsigned>(c.codePoint);
    EXPECT_EQ(VEKUtf8ToWide("a" + c.bytes + "z"), text) << std::hex << static_cast<unsigned>(c.codePoint);
  }
}

TEST(Utf8Test, TextRoundTripsAndBytesThatAreNoUtf8SurviveAsEscapes) {
  const std::wstring text = L"mod\u00e8le-\u6a21\u578b-\U0001F600";
  EXPECT_EQ(VEKUtf8ToWide(VEKWideToUtf8(text)), text);
  EXPECT_EQ(VEKWideToUtf8(L"\u00e9"), "\xc3\xa9");
  // Stray, cut-short, overlong and surrogate sequences: each byte comes back as it was.
  for (const std::string& bytes : {std::string("bad\xff\xfe.vekdb"), std::string("cut\xe6\xa8"),
                                   std::string("\xc0\xaf"), std::string("\xed\xa0\x80"), std::string("\x80x")}) {
    const std::wstring wide = VEKUtf8ToWide(bytes);
    EXPECT_EQ(VEKWideToUtf8(wide), bytes);
    // Bytes 0x80 to 0xFF are 128 values, as many as 0xDC80 to 0xDCFF. Valid UTF-8 never encodes
    // these surrogates, so an escape cannot be mistaken for decoded text.
    for (wchar_t c : wide) EXPECT_TRUE(c < 0x80 || (c >= 0xDC80 && c <= 0xDCFF)) << static_cast<int>(c);
  }
}

}  // namespace
