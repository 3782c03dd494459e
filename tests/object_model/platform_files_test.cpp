/*
 * Exercises the helpers for temporary files, copies, emptied files, file identity and path
 * conversion on the real file system. Most calls return false on failure and give the system's
 * error in an output argument. The tests remove the files they created at their end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "object_model/platform_files.h"

namespace {

using namespace vek::platform;

bool Exists(const std::wstring& path) {
  struct stat st;
  return ::stat(ToUtf8(path).c_str(), &st) == 0;
}

TEST(PlatformFilesTest, TempFilesAreCreatedUniqueWithTheirPrefix) {
  const std::wstring dir = TempDirectory();
  ASSERT_EQ(dir.back(), L'/');
  std::set<std::wstring> names;
  for (int i = 0; i < 20; ++i) {
    std::wstring name;
    // Starts at -1 so that the 0 expected below shows that a successful call sets it.
    int error = -1;
    ASSERT_TRUE(CreateTempFile(dir, L"~VEK", name, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(name.compare(0, dir.size() + 4, dir + L"~VEK"), 0);
    EXPECT_TRUE(Exists(name));
    // Insertion fails for a name seen before. All 20 files stay until the loop below, so each new
    // name has to avoid the existing ones.
    EXPECT_TRUE(names.insert(name).second);
  }
  for (const auto& name : names) EXPECT_TRUE(RemoveFile(name));
  for (const auto& name : names) EXPECT_FALSE(Exists(name));
}

TEST(PlatformFilesTest, TempFileInAMissingFolderReportsTheSystemError) {
  std::wstring name;
  int error = 0;
  EXPECT_FALSE(CreateTempFile(L"/nonexistent-folder-vek/", L"~VEK", name, error));
  EXPECT_NE(error, 0);
}

TEST(PlatformFilesTest, CopyCreateAndIdentity) {
  std::wstring a;
  std::wstring b;
  int error = 0;
  ASSERT_TRUE(CreateTempFile(TempDirectory(), L"~VEK", a, error));
  ASSERT_TRUE(CreateTempFile(TempDirectory(), L"~VEK", b, error));
  {
    // The scope closes the stream, so the content is in the file before it is copied.
    std::ofstream out(ToUtf8(a), std::ios::binary);
    out << "content";
  }
  ASSERT_TRUE(CopyFileOverwrite(a, b, error));
  std::ifstream in(ToUtf8(b), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "content");

  // At this point b holds the 7 bytes of "content", so the call has to empty an existing file.
  ASSERT_TRUE(CreateEmptyFile(b, error));
  struct stat st;
  ASSERT_EQ(::stat(ToUtf8(b).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);

  // One file, two spellings; two files, never the same.
  const std::wstring dir = DirectoryOf(a);
  // For a file /tmp/x this spells /tmp/./x, which a comparison of the texts would take for another
  // file.
  const std::wstring other = dir + L"./" + a.substr(dir.size());
  EXPECT_TRUE(IsSameFile(a, other));
  EXPECT_FALSE(IsSameFile(a, b));
  EXPECT_FALSE(IsSameFile(a, L"/nonexistent-vek-file"));

  EXPECT_FALSE(CopyFileOverwrite(L"/nonexistent-vek-file", b, error));
  EXPECT_NE(error, 0);
  RemoveFile(a);
  RemoveFile(b);
}

TEST(PlatformFilesTest, WidePathsRoundTripThroughUtf8) {
  const std::wstring path = L"/tmp/mod\u00e8le-\u6a21\u578b-\U0001F600.vekdb";
  EXPECT_EQ(FromUtf8(ToUtf8(path)), path);
  EXPECT_EQ(ToUtf8(L"\u00e9"), "\xc3\xa9");
}

}  // namespace
