#include "files/replacement_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/platform_files.h"

namespace vek {
namespace platform {

namespace {

const char kHiddenTag[] = ".~VEK";

// The process id in a hidden name "<prefix><pid>-<n>", or 0 when the name is not of that form.
pid_t OwnerOf(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = name.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
  if (rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
    return 0;
  return static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
}

// Whether a file at `path` is there and is no regular file (a folder is left to the system's own
// refusal): replacing a device or a pipe by renaming over it would take it from everyone else.
bool IsSpecialFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!named_.empty()) ::unlink(named_.c_str());
  DropName();
}

std::string ReplacementFile::HiddenName() {
  static unsigned counter = 0;
  std::string name = folder_ + "." + base_ + kHiddenTag + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // Without a watcher the name is still removed by the next replacement of the target.
  guard_.Arm(name);
  return name;
}

void ReplacementFile::DropName() {
  named_.clear();
  guard_.Release();
}

void ReplacementFile::RemoveAbandoned() const {
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return;
  const std::string prefix = "." + base_ + kHiddenTag;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = OwnerOf(entry->d_name, prefix);
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

bool ReplacementFile::Begin(const std::wstring& target, bool allowUnnamed, int& error) {
  target_ = ToUtf8(target);
  folder_ = ToUtf8(DirectoryOf(target));
  const std::size_t slash = target_.rfind('/');
  base_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (base_.empty()) {
    error = EISDIR;
    return false;
  }
  if (IsSpecialFile(target_)) {
    error = EINVAL;
    return false;
  }
  RemoveAbandoned();
  // An unnamed file can be linked in only through /proc.
  if (allowUnnamed && ::access("/proc/self/fd", X_OK) == 0)
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  error = fd_ < 0 ? errno : 0;
  if (fd_ < 0) {
    named_ = HiddenName();
    fd_ = ::open(named_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    error = fd_ < 0 ? errno : 0;
    if (fd_ < 0) DropName();
  }
  return fd_ >= 0;
}

bool ReplacementFile::LinkInPlace(int& error) {
  if (IsSpecialFile(target_)) {
    error = EINVAL;
    return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (named_.empty()) {
    // A new target takes the content in one link; an existing one through a hidden name.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) {
      error = errno;
      return false;
    }
    named_ = HiddenName();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      error = errno;
      DropName();
      return false;
    }
  }
  if (::rename(named_.c_str(), target_.c_str()) != 0) {
    error = errno;
    return false;
  }
  DropName();
  return true;
}

bool ReplacementFile::Commit(int& error) {
  if (fd_ < 0) {
    error = EBADF;
    return false;
  }
  if (::fsync(fd_) != 0) {
    error = errno;
    return false;
  }
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
  if (!LinkInPlace(error)) return false;
  ::close(fd_);
  fd_ = -1;
  SyncFolder(folder_);
  error = 0;
  return true;
}

}  // namespace platform
}  // namespace vek
