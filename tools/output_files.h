// The files a command writes: the one way every output (database, mesh, picture, model) reaches the
// disk. Each file is written to an unnamed file beside its target (vek::platform::ReplacementFile)
// and put in the target's place only when every file of the command is whole: every write and the
// flush to disk are checked, so a full disk or a failed write leaves the old files as they were, and
// the message gives the system's reason. Only regular files are replaced: a target that is a
// device, a pipe or a folder is refused, never renamed over nor removed.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/file_sink.h"

namespace vekgeom {

class OutputFiles final : public FileSink {
 public:
  OutputFiles();
  // Files that were not committed vanish.
  ~OutputFiles() override;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  int Start(const std::string& path) override;
  bool Write(int file, const void* data, std::size_t size) override;
  // A stream onto a started file, for writers that take one; its failures are the file's.
  std::ostream& Stream(int file);

  // Writes out what the files hold so far; false when a file could not be written (Error says why).
  // A writer that failed may have failed for that reason.
  bool Flush();
  // Puts every file in its target's place, the last started first, so that a file that others
  // name (a .gltf file names its .bin) arrives after them. False when a file was not whole or could
  // not take its place; the files not yet in place are then left as they were.
  bool Commit();
  // "cannot write 'PATH': the system's reason" for the first file that failed; empty while none did.
  const std::string& Error() const { return error_; }
  // The targets, in the order they were started.
  std::vector<std::string> Paths() const;

 private:
  struct File;
  bool Failed(const File& file, int error);

  std::vector<std::unique_ptr<File>> files_;
  std::string error_;
};

}  // namespace vekgeom
