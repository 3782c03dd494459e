// The new content of a file, written beside it and put in its place in one step once
// complete: a process killed at any moment leaves the old file or the new one, and no
// other file. The content is written to an unnamed file (O_TMPFILE) that is linked in
// when complete; it vanishes with the process until then. Linking over an existing file
// takes a hidden name ".NAME.~VEK<pid>-<n>" for the instant between link and rename, and
// file systems without unnamed files use such a name throughout; while a hidden name
// exists a NameGuard removes it should the process die, and names of that form whose
// process has gone are also removed when the same target is next replaced. Only a regular file
// or a new name is replaced: a device, a pipe or a socket at the target is never renamed over.
#pragma once

#include <string>

#include "files/name_guard.h"

namespace vek {
namespace platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // Discards content that was not committed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts the new content of `target`; false with the system's error when its folder takes no file,
  // or EINVAL when the target is there and no regular file.
  bool Begin(const std::wstring& target, bool allowUnnamed, int& error);
  bool Begin(const std::wstring& target, int& error) { return Begin(target, true, error); }
  // Where to write the content.
  int Descriptor() const { return fd_; }
  // Flushes the content to disk, gives it the permissions of the file it replaces, and puts it in
  // the target's place; false with the system's error, or EINVAL when the target has meanwhile
  // become something other than a regular file.
  bool Commit(int& error);

 private:
  // A new hidden name, guarded.
  std::string HiddenName();
  void DropName();
  void RemoveAbandoned() const;
  bool LinkInPlace(int& error);

  std::string target_;
  std::string folder_;
  std::string base_;
  std::string named_;  // the hidden name of a named file; empty for an unnamed one
  NameGuard guard_;    // armed while `named_` is set
  int fd_ = -1;
};

}  // namespace platform
}  // namespace vek
