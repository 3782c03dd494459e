// POSIX forms of the Windows file calls the module was written against.
#include "object_model/platform_files.h"

#include "vek/utils.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek {
namespace platform {

// Wraps POSIX file calls behind wide-string paths, which are turned into UTF-8 just before each
// system call. Operations with an `error` parameter return false and store errno there, or store 0
// on success; the others give no error code. Folder strings carry a trailing slash, so that names
// can be appended directly.
std::string ToUtf8(const std::wstring& text) { return VEKWideToUtf8(text); }

std::wstring FromUtf8(const std::string& text) { return VEKUtf8ToWide(text); }

// An unset or empty TMPDIR gives "/tmp/"; a value of "/var/tmp" becomes "/var/tmp/".
std::wstring TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return FromUtf8(path);
}

// The folder must end in a slash: "/tmp/" and "ab" form "/tmp/abXXXXXX". mkstemp replaces the X's
// in place, hence the writable, null-terminated buffer. The empty file stays on disk for the
// caller to use or remove.
bool CreateTempFile(const std::wstring& directory, const std::wstring& prefix, std::wstring& name, int& error) {
  std::string pattern = ToUtf8(directory) + ToUtf8(prefix) + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  name = FromUtf8(buffer.data());
  error = 0;
  return true;
}

bool CreateEmptyFile(const std::wstring& path, int& error) {
  const int fd = ::open(ToUtf8(path).c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  error = 0;
  return true;
}

// The paths must name different files, because opening the target truncates it before the first
// read. A failed copy leaves a partial target behind.
bool CopyFileOverwrite(const std::wstring& from, const std::wstring& to, int& error) {
  const int in = ::open(ToUtf8(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = errno;
    return false;
  }
  const int out = ::open(ToUtf8(to).c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
  if (out < 0) {
    error = errno;
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ssize_t done = 0;
    // A write may accept fewer bytes than asked: if 600 of 1000 go out, the next round writes 400
    // from offset 600.
    while (done < got) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  // Taken before the closes, which could overwrite errno.
  error = ok ? 0 : errno;
  ::close(in);
  // Closing can report a delayed write error; an earlier error is kept.
  if (::close(out) != 0 && ok) {
    error = errno;
    ok = false;
  }
  return ok;
}

bool SyncFile(const std::wstring& path, int& error) {
  const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  error = ok ? 0 : errno;
  ::close(fd);
  return ok;
}

// An existing target is replaced atomically, but both paths must lie on the same file system.
bool ReplaceFile(const std::wstring& from, const std::wstring& to, int& error) {
  if (::rename(ToUtf8(from).c_str(), ToUtf8(to).c_str()) != 0) {
    error = errno;
    return false;
  }
  // Make the new folder entry durable; a failure here does not undo the rename.
  const int dir = ::open(ToUtf8(DirectoryOf(to)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  error = 0;
  return true;
}

void CopyPermissions(const std::wstring& reference, const std::wstring& path) {
  struct stat st;
  mode_t mode = 0;
  if (::stat(ToUtf8(reference).c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::chmod(ToUtf8(path).c_str(), mode);
}

bool RemoveFile(const std::wstring& path) { return ::unlink(ToUtf8(path).c_str()) == 0; }

// Compares device and inode, so links to one file match; false also results when either path
// cannot be examined.
bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(ToUtf8(a).c_str(), &sa) != 0 || ::stat(ToUtf8(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// "/a/b.txt" gives "/a/", and a bare "b.txt" gives "./".
std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return L"./";
  return path.substr(0, slash + 1);
}

}  // namespace platform
}  // namespace vek
