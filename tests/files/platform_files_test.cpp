// Paths, shared files and files replaced in one step.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/name_guard.h"
#include "files/platform_files.h"
#include "files/replacement_file.h"
#include "files/shared_file.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace vek::platform;
using vek_test::TempFolder;

// A file that cannot be opened reads as an empty string, so compare with non-empty content to
// prove that a file exists.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs one whole replacement: Begin, a write through the descriptor, Commit. On a failed Begin or
// a short write it returns before Commit, and the uncommitted file is dropped as the object goes
// out of scope.
bool Replace(const std::string& path, const std::string& content, bool allowUnnamed) {
  ReplacementFile file;
  int error = 0;
  if (!file.Begin(FromUtf8(path), allowUnnamed, error)) return false;
  if (::write(file.Descriptor(), content.data(), content.size()) != static_cast<ssize_t>(content.size())) return false;
  return file.Commit(error);
}

TEST(PlatformFilesTest, ReplacementFilesTakeTheirPlaceWholeAndLeaveNothingElse) {
  // With false the content is written under a hidden name from the start, so both ways of writing
  // have to meet the same expectations.
  for (const bool allowUnnamed : {true, false}) {
    TempFolder folder;
    const std::string target = folder.Utf8File("model.vekdb");
    ASSERT_TRUE(Replace(target, "first", allowUnnamed));
    ::chmod(target.c_str(), 0640);
    // The first call found no target; this one finds a file whose mode was changed in between, so
    // the mode checked below can only come from the replaced file.
    ASSERT_TRUE(Replace(target, "second", allowUnnamed));
    EXPECT_EQ(Read(target), "second");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replaced file's permissions
    {
      // Content that is never committed never shows.
      ReplacementFile abandoned;
      int error = 0;
      ASSERT_TRUE(abandoned.Begin(FromUtf8(target), allowUnnamed, error));
      ASSERT_EQ(::write(abandoned.Descriptor(), "x", 1), 1);
    }
    EXPECT_EQ(Read(target), "second");
    // A hidden name left by any of the three attempts would show up here as a second entry.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"model.vekdb"});
  }
  int error = 0;
  ReplacementFile missing;
  // A missing folder is reported by Begin already, before any content is written.
  EXPECT_FALSE(missing.Begin(L"/nonexistent-vek-folder/x.vekdb", error));
  EXPECT_EQ(error, ENOENT);
}

TEST(PlatformFilesTest, DevicesAndPipesAreNeverReplaced) {
  TempFolder folder;
  struct Node {
    std::string name;
    mode_t type;
  };
  // The type is what stat reports, and stat follows links: null_link counts as the character
  // device behind it. Begin has to refuse such a link as it refuses the device itself.
  std::vector<Node> nodes = {{"pipe", S_IFIFO}, {"null_link", S_IFCHR}};
  ASSERT_EQ(::mkfifo(folder.Utf8File("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", folder.Utf8File("null_link"));
  // A device of its own where the test may make one (as root): /dev/full.
  if (::mknod(folder.Utf8File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) nodes.push_back({"full", S_IFCHR});
  for (const bool allowUnnamed : {true, false}) {
    for (const Node& node : nodes) {
      const std::string target = folder.Utf8File(node.name);
      ReplacementFile file;
      int error = 0;
      EXPECT_FALSE(file.Begin(FromUtf8(target), allowUnnamed, error)) << node.name;
      EXPECT_EQ(error, EINVAL) << node.name;
      struct stat st;
      EXPECT_TRUE(::stat(target.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == node.type) << node.name;
    }
  }
  // A regular file that becomes a pipe while its content is written stays a pipe.
  const std::string target = folder.Utf8File("model.vekdb");
  // The target must be a regular file when Begin looks at it, so that only the check in Commit can
  // notice the pipe put in its place.
  ASSERT_TRUE(Replace(target, "old", true));
  ReplacementFile file;
  int error = 0;
  ASSERT_TRUE(file.Begin(FromUtf8(target), error));
  ASSERT_EQ(::unlink(target.c_str()), 0);
  ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  EXPECT_FALSE(file.Commit(error));
  EXPECT_EQ(error, EINVAL);
  struct stat st;
  EXPECT_TRUE(::stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  // The nodes and the pipe named model.vekdb are all there is: 3 entries, or 4 where mknod
  // succeeded. The refused attempts leave no hidden name.
  EXPECT_EQ(folder.Entries().size(), nodes.size() + 1);
}

TEST(PlatformFilesTest, HiddenNamesOfGoneProcessesAreRemovedByTheNextReplacement) {
  TempFolder folder;
  // A child that has exited and been waited for gives a process id that no longer belongs to a
  // running process. It leaves by _exit so that it does not run the test program's own exit
  // handlers.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // Hidden names consist of a dot, the target's name, ".~VEK", the writer's process id, a dash and
  // a number. The clean-up relies on the target's name and the process id in them.
  const std::string left = ".model.vekdb.~VEK" + std::to_string(gone) + "-0";
  const std::string ours = ".model.vekdb.~VEK" + std::to_string(::getpid()) + "-999";
  const std::string other = ".other.vekdb.~VEK" + std::to_string(gone) + "-0";
  for (const std::string& name : {left, ours, other}) std::ofstream(folder.Utf8File(name)) << "x";
  ASSERT_TRUE(Replace(folder.Utf8File("model.vekdb"), "content", true));
  // Only the first of the three names goes. The second carries the id of this process, which still
  // runs, and the third belongs to another target, so replacing model.vekdb must not touch it.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{ours, other, "model.vekdb"}));
}

// The folder's entries once the watchers of killed processes have done their work.
std::vector<std::string> SettledEntries(const TempFolder& folder, std::size_t expected) {
  // Waits at most 500 * 10 ms = 5 seconds. If the count is never reached, the entries are returned
  // as they are and the caller's comparison fails instead of hanging.
  for (int wait = 0; wait < 500 && folder.Entries().size() != expected; ++wait) ::usleep(10000);
  return folder.Entries();
}

// A process killed while a hidden name exists (a file system without unnamed files writes under
// one throughout) leaves the old file and nothing else; a released name is left alone.
TEST(PlatformFilesTest, AKilledWriterLeavesNoHiddenName) {
  TempFolder folder;
  const std::string target = folder.Utf8File("model.vekdb");
  ASSERT_TRUE(Replace(target, "old", true));
  const pid_t writer = ::fork();
  if (writer == 0) {
    ReplacementFile file;
    int error = 0;
    // SIGKILL cannot be caught, so no destructor runs in the writer and the hidden name has to be
    // removed from outside the process. The child reaches _exit(1) only if Begin or the write
    // failed.
    if (file.Begin(FromUtf8(target), false, error) && ::write(file.Descriptor(), "new", 3) == 3) ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  // Tells the intended kill from the exit with status 1; without this check a writer that never
  // made a hidden name would pass the test.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer did not get as far as its hidden name";
  EXPECT_EQ(SettledEntries(folder, 1), std::vector<std::string>{"model.vekdb"});
  EXPECT_EQ(Read(target), "old");

  const std::string kept = folder.Utf8File("kept");
  {
    NameGuard guard;
    // The guard is armed before the file exists, so there is no moment at which the file is there
    // unguarded.
    ASSERT_TRUE(guard.Arm(kept));
    std::ofstream(kept) << "x";
    guard.Release();
  }
  EXPECT_EQ(Read(kept), "x");
}

TEST(PlatformFilesTest, SharedFilesOpenReadOnlyWhenAskedAndOnlyRegularFiles) {
  TempFolder folder;
  const std::string path = folder.Utf8File("data");
  std::ofstream(path) << "bytes";
  int error = 0;
  const auto writable = SharedFile::Open(FromUtf8(path), false, error);
  ASSERT_TRUE(writable);
  EXPECT_TRUE(writable->IsWritable());
  const auto readOnly = SharedFile::Open(FromUtf8(path), true, error);
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->IsWritable());
  std::string text;
  readOnly->Stream() >> text;
  EXPECT_EQ(text, "bytes");
  // Reading the only word ran into the end of the file and set the stream's end flag. Unless it is
  // cleared, the write below would fail for that reason and prove nothing about read-only access.
  readOnly->Stream().clear();
  readOnly->Stream() << "more";
  EXPECT_FALSE(readOnly->Stream().good());

  EXPECT_FALSE(SharedFile::Open(L"/dev/zero", true, error));
  EXPECT_EQ(error, EINVAL);
  ASSERT_EQ(::mkfifo(folder.Utf8File("pipe").c_str(), 0600), 0);
  // A plain blocking open of a pipe for reading waits for a writer, and this pipe has none; Open
  // has to return with an error instead.
  EXPECT_FALSE(SharedFile::Open(FromUtf8(folder.Utf8File("pipe")), true, error));
  EXPECT_EQ(error, EINVAL);
  EXPECT_FALSE(SharedFile::Open(FromUtf8(folder.Utf8File("missing")), false, error));
  EXPECT_EQ(error, ENOENT);

  // A temporary file is there for its holders only.
  const auto temporary = SharedFile::CreateTemporary(FromUtf8(folder.Utf8File("")), error);
  ASSERT_TRUE(temporary);
  temporary->Stream() << "kept";
  // Moves back to the start, as the write left the position behind the text.
  temporary->Stream().seekg(0);
  temporary->Stream() >> text;
  EXPECT_EQ(text, "kept");
  // The temporary file is still open here and yet has no entry in the folder.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"data", "pipe"}));
}

TEST(PlatformFilesTest, WidePathsRoundTripThroughUtf8) {
  // The characters take two, three and four bytes in UTF-8; the last lies beyond 16 bits.
  const std::wstring path = L"/tmp/mod\u00e8le-\u6a21\u578b-\U0001F600.vekdb";
  EXPECT_EQ(FromUtf8(ToUtf8(path)), path);
  EXPECT_EQ(ToUtf8(L"\u00e9"), "\xc3\xa9");
  EXPECT_EQ(DirectoryOf(L"a/b.vekdb"), L"a/");
  // A bare name gives the current folder, so a file name can be appended to either result.
  EXPECT_EQ(DirectoryOf(L"b.vekdb"), L"./");
}

}  // namespace
