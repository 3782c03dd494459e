/*
 * Moves bytes between a file descriptor and memory through one fixed buffer per object, so that
 * many small requests cost few system calls. On the writing side, stream output gathers in the
 * buffer, and a full buffer, a flush or the final call empties it through one shared routine that
 * remembers the first failure. On the reading side, both public calls loop over pieces of a
 * window, which is refilled wherever a requested position falls outside it.
 */
#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>  // sync_file_range
#include <unistd.h>

namespace vek {
namespace platform {

FileWriteBuffer::FileWriteBuffer(int fd, std::size_t capacity)
    : buffer_(new char[capacity]), capacity_(capacity), fd_(fd) {
  setp(buffer_.get(), buffer_.get() + capacity_);
}

// A failure is sticky: later calls write nothing and return false, and the pending bytes are
// dropped because the put area is reset either way.
bool FileWriteBuffer::Drain() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0 && !failed_) {
    const ssize_t put = ::write(fd_, data, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      break;
    }
    data += put;
    left -= static_cast<std::size_t>(put);
    // Counted from 0 and used below as a file offset, so the descriptor must start at the
    // beginning of the file.
    written_ += put;
  }
  // Start writing back what is done while the rest is produced, so that the final flush
  // to disk has little left to wait for.
  if (!failed_ && written_ - writebackStart_ >= kWritebackStep) {
    ::sync_file_range(fd_, writebackStart_, written_ - writebackStart_, SYNC_FILE_RANGE_WRITE);
    writebackStart_ = written_;
  }
  setp(buffer_.get(), buffer_.get() + capacity_);
  return !failed_;
}

FileWriteBuffer::int_type FileWriteBuffer::overflow(int_type c) {
  // A successful drain leaves the buffer empty, which makes room for `c`.
  if (fd_ < 0 || !Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FileWriteBuffer::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && (fd_ < 0 || !Drain())) break;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize chunk = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(chunk));
    pbump(static_cast<int>(chunk));
    done += chunk;
  }
  return done;
}

int FileWriteBuffer::sync() { return fd_ >= 0 && Drain() ? 0 : -1; }

bool FileWriteBuffer::Finish(int& error) {
  const bool ok = fd_ >= 0 && Drain();
  error = ok ? 0 : (fd_ < 0 ? EBADF : error_);
  return ok;
}

FileWindowReader::FileWindowReader(int fd, std::size_t window)
    : fd_(fd), window_(new char[window]), capacity_(window) {}

const char* FileWindowReader::Chunk(std::int64_t position, std::int64_t size, std::int64_t& length) {
  if (!(position >= start_ && position < start_ + length_)) {
    ssize_t got;
    do {
      got = ::pread(fd_, window_.get(), capacity_, static_cast<off_t>(position));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      // An empty window matches no position, so the next call reads again.
      length_ = 0;
      return nullptr;
    }
    start_ = position;
    length_ = got;
  }
  // With a window of 500 bytes from 1000, a request for 300 at 1400 gets 100; the caller's next
  // round refills from 1500.
  length = std::min(size, start_ + length_ - position);
  return window_.get() + (position - start_);
}

bool FileWindowReader::Read(std::int64_t position, std::int64_t size, char* out) {
  if (fd_ < 0 || position < 0 || size < 0) return false;
  while (size > 0) {
    std::int64_t length = 0;
    const char* chunk = Chunk(position, size, length);
    if (chunk == nullptr) return false;
    std::memcpy(out, chunk, static_cast<std::size_t>(length));
    out += length;
    position += length;
    size -= length;
  }
  return true;
}

bool FileWindowReader::CopyTo(std::int64_t position, std::int64_t size, std::ostream& out) {
  if (fd_ < 0 || position < 0 || size < 0) return false;
  while (size > 0) {
    std::int64_t length = 0;
    const char* chunk = Chunk(position, size, length);
    if (chunk == nullptr) return false;
    out.write(chunk, static_cast<std::streamsize>(length));
    position += length;
    size -= length;
  }
  return true;
}

}  // namespace platform
}  // namespace vek
