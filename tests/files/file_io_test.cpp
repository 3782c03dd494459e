// The window reader of large files, with a window small enough to cross its edges often.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "files/file_io.h"
#include "files/platform_files.h"

namespace {

using namespace vek::platform;

constexpr std::size_t kWindow = 16;

class FileWindowReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempDirectory() + L"vek-window-" + std::to_wstring(::getpid()) + L".bin";
    // The file has 5 * 16 + 3 = 83 bytes, so its last window is only partly filled. As 37 is odd,
    // no value repeats within 256 bytes, and a read from a wrong offset cannot match by chance.
    for (std::size_t i = 0; i < 5 * kWindow + 3; ++i) bytes_ += static_cast<char>((i * 37 + 11) & 0xFF);
    {
      // The inner scope closes the stream, which flushes the bytes before the file is opened for
      // reading.
      std::ofstream out(ToUtf8(path_), std::ios::binary | std::ios::trunc);
      out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    }
    fd_ = ::open(ToUtf8(path_).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no descriptor to
    // close.
    if (fd_ >= 0) ::close(fd_);
    RemoveFile(path_);
  }

  int fd_ = -1;
  std::wstring path_;
  std::string bytes_;
};

struct Span {
  std::int64_t position;
  std::int64_t size;
};

// From the start, up to a window's end, from a window's end, across several windows, to the file's end.
const Span kSpans[] = {{0, 1}, {0, 16}, {16, 16}, {0, 32}, {5, 40}, {15, 2}, {31, 1}, {3, 80}, {0, 83}, {80, 3}};

TEST_F(FileWindowReaderTest, ReadsGiveTheExactBytesInAnyOrder) {
  FileWindowReader reader(fd_, kWindow);
  // Forwards, then backwards, so that each read meets the window left by another.
  for (bool backwards : {false, true}) {
    for (std::size_t k = 0; k < std::size(kSpans); ++k) {
      // The second pass starts with {80, 3}, then {0, 83}, and ends with {0, 1}.
      const Span& s = kSpans[backwards ? std::size(kSpans) - 1 - k : k];
      std::string out(static_cast<std::size_t>(s.size), '?');
      ASSERT_TRUE(reader.Read(s.position, s.size, &out[0])) << s.position << "+" << s.size;
      EXPECT_EQ(out, bytes_.substr(static_cast<std::size_t>(s.position), static_cast<std::size_t>(s.size)))
          << s.position << "+" << s.size;
    }
  }
}

TEST_F(FileWindowReaderTest, CopiesGiveTheExactBytes) {
  FileWindowReader reader(fd_, kWindow);
  for (const Span& s : kSpans) {
    std::ostringstream out;
    ASSERT_TRUE(reader.CopyTo(s.position, s.size, out)) << s.position << "+" << s.size;
    EXPECT_EQ(out.str(), bytes_.substr(static_cast<std::size_t>(s.position), static_cast<std::size_t>(s.size)))
        << s.position << "+" << s.size;
  }
}

TEST_F(FileWindowReaderTest, BytesBeyondTheFileOrBeforeItAreRefused) {
  FileWindowReader reader(fd_, kWindow);
  const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
  char out[128];
  std::ostringstream sink;
  // With 83 bytes these are {80, 4}, one byte too long; {83, 1}, starting at the end; {-1, 2},
  // starting before the file; and {0, 84}, the whole file and one byte more.
  for (const Span& s : {Span{size - 3, 4}, Span{size, 1}, Span{-1, 2}, Span{0, size + 1}}) {
    EXPECT_FALSE(reader.Read(s.position, s.size, out)) << s.position << "+" << s.size;
    EXPECT_FALSE(reader.CopyTo(s.position, s.size, sink)) << s.position << "+" << s.size;
  }
  // An empty read at the very end asks for no byte beyond the file, so it succeeds.
  EXPECT_TRUE(reader.Read(size, 0, out));
  FileWindowReader closed(-1, kWindow);
  EXPECT_FALSE(closed.Read(0, 1, out));
}

}  // namespace
