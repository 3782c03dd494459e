/*
 * Opens an existing regular file, or makes a temporary one without a name, and hands its
 * descriptor to a stream buffer that closes it with the last holder. Both factories end in the
 * private constructor, which records the file's size and modification time as a baseline.
 * ChangedElsewhere compares the file with that baseline and NoteOwnWrites moves it, so a holder
 * that writes must call NoteOwnWrites before it asks again, or its own writes count as foreign.
 */
#include "files/shared_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/name_guard.h"
#include "files/platform_files.h"

namespace vek {
namespace platform {

namespace {

bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// `stream_` takes the address of `buffer_`, so `buffer_` must stay declared before it.
SharedFile::SharedFile(int fd, bool writable)
    : buffer_(fd, writable ? std::ios::in | std::ios::out | std::ios::binary : std::ios::in | std::ios::binary),
      stream_(&buffer_),
      writable_(writable) {
  NoteOwnWrites();
}

bool SharedFile::ReadState(struct stat& state) { return ::fstat(buffer_.fd(), &state) == 0; }

// Errs towards "changed": a state that cannot be read now, or no baseline from before, also gives
// true.
bool SharedFile::ChangedElsewhere() {
  struct stat state;
  if (!ReadState(state)) return true;
  return !stateKnown_ || state.st_size != size_ || !SameTime(state.st_mtim, modified_);
}

void SharedFile::NoteOwnWrites() {
  // Flush before reading the state: bytes left in the buffer would reach the file later and make
  // it differ from the baseline.
  stream_.flush();
  struct stat state;
  stateKnown_ = ReadState(state);
  if (!stateKnown_) return;
  size_ = state.st_size;
  modified_ = state.st_mtim;
}

SharedFile::~SharedFile() {
  stream_.flush();
  buffer_.close();
}

boost::shared_ptr<SharedFile> SharedFile::Open(const std::wstring& path, bool readOnly, int& error) {
  const std::string name = ToUtf8(path);
  // Not blocking: a pipe's name opens at once, and is then refused as no regular file.
  bool writable = !readOnly;
  int fd = writable ? ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
  // `errno` is looked at only after a failed open for writing; with `readOnly` none was tried. A
  // missing file is no refusal, so it gets no second try.
  if (fd < 0 && (readOnly || Refused(errno))) {
    writable = false;
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    error = errno;
    return boost::shared_ptr<SharedFile>();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = EINVAL;
    return boost::shared_ptr<SharedFile>();
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  error = 0;
  return boost::shared_ptr<SharedFile>(new SharedFile(fd, writable));
}

boost::shared_ptr<SharedFile> SharedFile::CreateTemporary(const std::wstring& directory, int& error) {
  const std::string folder = ToUtf8(directory);
  // With O_TMPFILE, O_EXCL keeps the file from ever being linked to a name.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  error = fd < 0 ? errno : 0;
  // A file system without unnamed files: a named one that loses its name at once. The name is
  // guarded for that instant, so a process killed in it leaves nothing.
  const std::string prefix = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "~VEK";
  // Runs only when the unnamed open failed. A name already taken leads to another try, up to 100;
  // another error ends the loop and is reported.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    const std::string name = prefix + std::to_string(::getpid()) + "-" + std::to_string(::random());
    NameGuard guard;
    guard.Arm(name);
    fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    error = fd < 0 ? errno : 0;
    if (fd >= 0) ::unlink(name.c_str());
    else if (error != EEXIST) break;
  }
  if (fd < 0) return boost::shared_ptr<SharedFile>();
  return boost::shared_ptr<SharedFile>(new SharedFile(fd, true));
}

}  // namespace platform
}  // namespace vek
