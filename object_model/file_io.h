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

// An output stream buffer that writes a file in large chunks.
class FileWriteBuffer : public std::streambuf {
 public:
  explicit FileWriteBuffer(std::size_t capacity = std::size_t{1} << 20);
  ~FileWriteBuffer() override;
  FileWriteBuffer(const FileWriteBuffer&) = delete;
  FileWriteBuffer& operator=(const FileWriteBuffer&) = delete;

  // Creates or truncates the file.
  bool Open(const std::wstring& path, int& error);
  // Writes what is buffered, flushes the file to disk and closes it; false on any failure.
  bool CommitAndClose(int& error);
  bool IsOpen() const { return fd_ >= 0; }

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
  std::int64_t written_ = 0;
  std::int64_t writebackStart_ = 0;
};

// Reads blocks of a file through a window that is refilled with large reads.
class FileWindowReader {
 public:
  explicit FileWindowReader(std::size_t window = std::size_t{1} << 20);
  ~FileWindowReader();
  FileWindowReader(const FileWindowReader&) = delete;
  FileWindowReader& operator=(const FileWindowReader&) = delete;

  bool Open(const std::wstring& path);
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
