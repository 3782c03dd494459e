// The new content of a file, written beside it and put in its place in one step once
// complete: a process killed at any moment leaves the old file or the new one, and no
// other file. The content is written to an unnamed file (O_TMPFILE) that is linked in
// when complete; it vanishes with the process until then. Linking over an existing file
// takes a hidden name ".NAME.~VEK<pid>-<n>" for the instant between link and rename, and
// file systems without unnamed files use such a name throughout; names of that form whose
// process has gone are removed when the same target is next replaced.
#pragma once

#include <string>

namespace vek {
namespace platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // Discards content that was not committed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts the new content of `target`; false with the system's error when its folder takes no file.
  bool Begin(const std::wstring& target, bool allowUnnamed, int& error);
  bool Begin(const std::wstring& target, int& error) { return Begin(target, true, error); }
  // Where to write the content.
  int Descriptor() const { return fd_; }
  // Flushes the content to disk, gives it the permissions of the file it replaces, and puts it in
  // the target's place.
  bool Commit(int& error);

 private:
  std::string HiddenName();
  void RemoveAbandoned() const;
  bool LinkInPlace(int& error);

  std::string target_;
  std::string folder_;
  std::string base_;
  std::string named_;  // the hidden name of a named file; empty for an unnamed one
  int fd_ = -1;
};

}  // namespace platform
}  // namespace vek
