// An open file held by shared ownership: by the database that reads and writes it,
// and by the deferred bodies whose bytes lie in it. It stays open until its last
// holder lets go, also when its path is replaced or removed meanwhile, so a holder
// always reads the file that was opened, never another one.
#pragma once

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <string>

#include <boost/shared_ptr.hpp>

namespace vek {
namespace platform {

class SharedFile {
 public:
  // An existing regular file, for reading and writing, or for reading only when that is all
  // the user may do with it. Null with `error` (errno, or EINVAL for a path that is not a
  // regular file) when it cannot be opened.
  static boost::shared_ptr<SharedFile> Open(const std::wstring& path, bool readOnly, int& error);
  // A new, empty file without a name in `directory`: it goes with its last holder, or with the
  // process, whatever way that ends.
  static boost::shared_ptr<SharedFile> CreateTemporary(const std::wstring& directory, int& error);

  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  std::iostream& Stream() { return stream_; }
  // The descriptor, for positioned reads beside the stream (flush the stream first).
  int Descriptor() { return buffer_.fd(); }
  bool IsWritable() const { return writable_; }

 private:
  SharedFile(int fd, bool writable);

  __gnu_cxx::stdio_filebuf<char> buffer_;
  std::iostream stream_;
  bool writable_;
};

}  // namespace platform
}  // namespace vek
