// Large sequential file I/O with few system calls: a write buffer for a new
// file, and a read window over a file read block by block.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace vek {
namespace platform {

// An output stream buffer that writes to a file descriptor (not owned) in large chunks.
class FileWriteBuffer : public std::streambuf {
 public:
  explicit FileWriteBuffer(int fd, std::size_t capacity = std::size_t{1} << 20);
  FileWriteBuffer(const FileWriteBuffer&) = delete;
  FileWriteBuffer& operator=(const FileWriteBuffer&) = delete;

  // Writes what is buffered; false when any write failed.
  bool Finish(int& error);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  static constexpr std::int64_t kWritebackStep = std::int64_t{8} << 20;
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  std::int64_t written_ = 0;
  std::int64_t writebackStart_ = 0;
};

// Reads blocks of a file (its descriptor, not owned) through a window that is refilled with
// large positioned reads.
class FileWindowReader {
 public:
  explicit FileWindowReader(int fd, std::size_t window = std::size_t{1} << 20);
  FileWindowReader(const FileWindowReader&) = delete;
  FileWindowReader& operator=(const FileWindowReader&) = delete;

  // Copies `size` bytes at `position` into `out`; false when the file does not hold them all.
  bool Read(std::int64_t position, std::int64_t size, char* out);
  // Writes `size` bytes at `position` to `out` straight from the window; false when the file
  // does not hold them all (some bytes may have been written then).
  bool CopyTo(std::int64_t position, std::int64_t size, std::ostream& out);

 private:
  // The window's bytes from `position` on (at most `size`), refilling it when needed; null at the end.
  const char* Chunk(std::int64_t position, std::int64_t size, std::int64_t& length);

  int fd_ = -1;
  std::unique_ptr<char[]> window_;
  std::size_t capacity_;
  std::int64_t start_ = 0;
  std::int64_t length_ = 0;
};

}  // namespace platform
}  // namespace vek
