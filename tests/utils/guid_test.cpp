/*
 * Takes GUIDs through parsing, printing, null testing and creation. The parse test goes from text
 * to the GUID's fields and back to text, so it pins the printed form as well as the parsed one.
 * The other two tests rest on is_null, once as the sign of malformed text and once as a value that
 * a new GUID must not have.
 */
#include <gtest/gtest.h>

#include <set>

#include "vek/object_model.h"
#include "vek/utils.h"

namespace {

TEST(GuidTextTest, ParsesTheTextFormInEveryAcceptedSpelling) {
  const wchar_t* const spellings[] = {L"2C26C088-2466-4bfb-8E7D-DD7BAB0F7BE3",
                                      L"{2C26C088-2466-4bfb-8E7D-DD7BAB0F7BE3}",
                                      L"2c26c088-2466-4BFB-8e7d-dd7bab0f7be3"};
  for (const wchar_t* text : spellings) {
    const GUID id = guid_utils::BuildGUIDFromString(text);
    EXPECT_EQ(id.Data1, 0x2C26C088u) << text;
    EXPECT_EQ(id.Data2, 0x2466u);
    EXPECT_EQ(id.Data3, 0x4bfbu);
    // The last two groups, 8E7D and DD7BAB0F7BE3, fill Data4 byte by byte in reading order.
    const unsigned char tail[8] = {0x8E, 0x7D, 0xDD, 0x7B, 0xAB, 0x0F, 0x7B, 0xE3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(id.Data4[i], tail[i]);
    EXPECT_EQ(guid_utils::ToString(id), L"2C26C088-2466-4BFB-8E7D-DD7BAB0F7BE3");
  }
}

TEST(GuidTextTest, TextThatIsNoGuidGivesTheNullGuid) {
  const wchar_t* const bad[] = {L"",
                                L"2C26C088-2466-4bfb-8E7D-DD7BAB0F7BE",
                                L"2C26C088-2466-4bfb-8E7D-DD7BAB0F7BEZ",
                                L"{2C26C088-2466-4bfb-8E7D-DD7BAB0F7BE3",
                                L"2C26C088_2466-4bfb-8E7D-DD7BAB0F7BE3",
                                L"hello"};
  for (const wchar_t* text : bad) EXPECT_TRUE(guid_utils::is_null(guid_utils::BuildGUIDFromString(text))) << text;
  EXPECT_TRUE(guid_utils::is_null(guid_utils::BuildGUIDFromString(nullptr)));
}

TEST(GuidCreateTest, NewGuidsAreUniqueAndNotNull) {
  std::set<GUID, guid_utils::compare> seen;
  for (int i = 0; i < 10000; ++i) {
    const GUID id = guid_utils::CreateUUID();
    ASSERT_FALSE(guid_utils::is_null(id));
    // insert reports false for a GUID that the set already holds.
    ASSERT_TRUE(seen.insert(id).second);
  }
}

}  // namespace
