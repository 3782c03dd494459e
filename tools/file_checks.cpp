/*
 * Answers whether a path can be read or written by asking the file system, and turns a refusal
 * into words for a message. The WhyNot functions return an empty string when nothing stands in the
 * way, so callers test for text rather than for a flag. CheckOutput combines them with the
 * comparisons of files and is meant to run before a command starts its work. The answers describe
 * the moment of the call, since no file is held open between a check and its later use.
 */
#include "tools/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "database/database_door.h"
#include "tools/command_line.h"
#include "vek/object_model.h"

namespace vekgeom {

namespace {

// "out/a.stl" gives "out", "/a.stl" gives "/" and a bare "a.stl" gives ".", so the result can
// always be passed to stat or open.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash npos + 1 wraps to 0, and the whole path is the name.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// What a file that is neither a regular file nor a folder is, in words.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// 0 when a new file can be made in the folder, or the errno that stops it. The probe leaves no
// file behind: an unnamed file where the file system has them, otherwise a named one removed at once.
int CreateError(const std::string& folder) {
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    ::close(unnamed);
    return 0;
  }
  // These three values can mean that unnamed files are not supported here, so the named probe
  // decides; any other errno is already the answer.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  std::string name = (folder == "/" ? std::string() : folder) + "/.vekgeom-probe-XXXXXX";
  // mkstemp replaces the X's in place, so `name` then holds the path to unlink.
  const int named = ::mkstemp(&name[0]);
  if (named < 0) return errno;
  ::close(named);
  ::unlink(name.c_str());
  return 0;
}

}  // namespace

std::string SystemReason(int error) {
  std::string text = std::strerror(error);
  // "Permission denied" becomes "permission denied", while a text that begins with two capitals,
  // such as an acronym, keeps them.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  // A name that stat cannot reach makes this false, even when both names are spelled alike;
  // SameOutput covers files that do not exist yet.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string OutputTarget(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
}

bool SameOutput(const std::string& a, const std::string& b) {
  if (SameFile(a, b)) return true;
  const std::string first = OutputTarget(a), second = OutputTarget(b);
  // For new files "out/a.stl" and "./out/a.stl" match: the names are equal and both folders are
  // one inode. The folders themselves must exist for this.
  return NameOf(first) == NameOf(second) && SameFile(FolderOf(first), FolderOf(second));
}

std::string WhyNotReplaceable(const std::string& path) {
  struct stat status;
  // A failed stat also gives an empty answer, so a new name passes here and WhyNotWritable goes on
  // to look at its folder.
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::string();
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  return std::string("it is ") + KindOf(status.st_mode) + ", not a regular file; vekgeom replaces only regular files";
}

std::string WhyNotWritable(const std::string& path) {
  struct stat status;
  const bool exists = ::stat(path.c_str(), &status) == 0;
  std::string kind = WhyNotReplaceable(path);
  if (!kind.empty()) return kind;
  // For a symbolic link the folder that matters is the one its target lies in, not the one holding
  // the link.
  const std::string folder = FolderOf(OutputTarget(path));
  struct stat folderStatus;
  if (::stat(folder.c_str(), &folderStatus) != 0) {
    return errno == ENOENT ? "there is no folder " + Quoted(folder) : Quoted(folder) + ": " + SystemReason(errno);
  }
  if (!S_ISDIR(folderStatus.st_mode)) return Quoted(folder) + " is not a folder";
  if (const int error = CreateError(folder))
    return "cannot create a file in " + Quoted(folder) + ": " + SystemReason(error);
  // An existing file has to pass both tests: its folder must take new files, and the file itself
  // must open for writing.
  if (exists) {
    // Opening for writing without truncating changes nothing.
    const int file = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return SystemReason(errno);
    ::close(file);
  }
  return std::string();
}

std::string WhyNotReadable(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return SystemReason(errno);
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (!S_ISREG(status.st_mode)) return std::string("it is ") + KindOf(status.st_mode) + ", not a regular file";
  // The kind was read by an earlier stat, so O_NONBLOCK still keeps this open from waiting if a
  // pipe has taken the name since.
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return SystemReason(errno);
  ::close(file);
  return std::string();
}

std::string DatabaseReadError(const std::string& path, long code) {
  const std::string why = WhyNotReadable(path);
  // The system's reason wins over the result code, because a file that cannot be opened says
  // nothing about its content. `why` must outlive the ResultError call, as `meaning` may point
  // into it.
  const char* const meaning = !why.empty()                   ? why.c_str()
                              : code == VEK_INVALID_ARGUMENT ? "not a database file, or a damaged one"
                                                             : nullptr;
  return ResultError("cannot read " + Quoted(path), code, meaning);
}

std::string DatabaseReadError(const std::string& path, const std::string& error, IVEKGeometryDatabase& db) {
  const vek::DatabaseDoor door(db);
  // Only an open door that reports a change replaces the database's own error text.
  if (!door.IsOpen() || !door.ChangedOnDisk()) return Quoted(path) + ": " + error;
  return "cannot read " + Quoted(path) + ": it changed on disk since it was opened; open it again";
}

int CheckOutput(const std::string& option, const std::vector<std::string>& written,
                const std::vector<InputFile>& inputs) {
  // All clashes between names are looked for before the first writability probe, so a usage error
  // is reported ahead of a file system failure.
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::string& path = written[i];
    for (const InputFile& input : inputs) {
      // An input with an empty path is skipped.
      if (!input.path.empty() && SameFile(path, input.path)) {
        return FailUsage(option + " would write " + Quoted(path) + ", which is " + input.role + " " +
                         Quoted(input.path) + "; vekgeom never writes over its input: choose another file");
      }
    }
    // Comparing only with earlier entries meets each pair once: for three files (0,1), (0,2) and
    // (1,2).
    for (std::size_t j = 0; j < i; ++j) {
      if (SameOutput(written[j], path)) {
        return FailUsage(option + " names one file twice, " + Quoted(written[j]) + " and " + Quoted(path) +
                         "; each output needs a file of its own");
      }
    }
  }
  for (const std::string& path : written) {
    const std::string why = WhyNotWritable(path);
    if (!why.empty()) return Fail("cannot write " + Quoted(path) + " (" + option + "): " + why);
  }
  return kExitSuccess;
}

}  // namespace vekgeom
