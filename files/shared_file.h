// An open file held by shared ownership: by the database that reads and writes it,
// and by the deferred bodies whose bytes lie in it. It stays open until its last
// holder lets go, also when its path is replaced or removed meanwhile, so a holder
// always reads the file that was opened, never another one.
#pragma once

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <string>

#include <sys/stat.h>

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
  // Whether another hand wrote to the file since it was opened or this process last noted its own
  // writes: its size or modification time differ from what this process saw (not its change time,
  // which a rename or unlink of its name moves as well). Writes still
  // in the stream's buffer are not looked at: call NoteOwnWrites after writing. Timestamps are as
  // fine as the file system keeps them, so a same-size overwrite within one tick goes unseen.
  bool ChangedElsewhere();
  // Flushes the stream's writes and takes the file as it is now as this process's own.
  void NoteOwnWrites();
  // The descriptor, for positioned reads beside the stream (flush the stream first).
  int Descriptor() { return buffer_.fd(); }
  bool IsWritable() const { return writable_; }

 private:
  SharedFile(int fd, bool writable);
  // The file's size and times now; false when they cannot be read.
  bool ReadState(struct stat& state);

  __gnu_cxx::stdio_filebuf<char> buffer_;
  std::iostream stream_;
  bool writable_;
  off_t size_ = 0;
  timespec modified_ = {};
  bool stateKnown_ = false;
};

}  // namespace platform
}  // namespace vek
