// Checks on the files a command reads and writes, in the system's words. Outputs are checked before
// any work: a run never writes over one of its own inputs nor twice into one file, and an output
// that cannot be written fails at once with the system's reason.
#pragma once

#include <string>
#include <vector>

#include "vek/geometry_database.h"

namespace vekgeom {

// The system's text for an errno value, begun in lower case to fit inside a message.
std::string SystemReason(int error);

// True when both names reach one existing file (the same device and inode), however they are
// spelled and whatever symbolic or hard links lead there.
bool SameFile(const std::string& a, const std::string& b);

// Where an output named `path` is written: the file that a symbolic link there leads to, else `path`.
std::string OutputTarget(const std::string& path);
// True when writing both names would write one file: the same existing file, or the same name in the
// same folder, however the folder is spelled.
bool SameOutput(const std::string& a, const std::string& b);

// Why an existing file at `path` may not be replaced by an output ("it is a named pipe, not a
// regular file; ..."); empty for a regular file or a new name.
std::string WhyNotReplaceable(const std::string& path);

// Why no file can be written at `path` ("it is a folder", "no folder '...'", a device or pipe, or
// the system's reason for failing to create a file in its folder or to open it for writing); empty
// when one can. Nothing is created or changed.
std::string WhyNotWritable(const std::string& path);

// Why `path` cannot be opened for reading ("it is a folder", "it is a named pipe, not a regular
// file", or the system's reason); empty when it can. Opening never waits for a pipe's writer.
std::string WhyNotReadable(const std::string& path);

// "cannot read 'PATH': WHY (result CODE)" for a database file that did not open with result `code`:
// the system's reason where the file cannot be opened, else what the code means.
std::string DatabaseReadError(const std::string& path, long code);
// The message for a read from the database opened from `path` that failed with `error`: that the
// file changed on disk since it was opened, where it has, else "'PATH': ERROR".
std::string DatabaseReadError(const std::string& path, const std::string& error, IVEKGeometryDatabase& db);

// An input of a command, named in messages by its role ("the model").
struct InputFile {
  std::string role;
  std::string path;
};

// Checks the files written for `option` (its files and any written beside them): none may be one
// of `inputs` nor another of them (usage errors), and each must be writable (a failure). Prints one
// line and returns the exit status when a check fails; returns 0 otherwise.
int CheckOutput(const std::string& option, const std::vector<std::string>& written,
                const std::vector<InputFile>& inputs);

}  // namespace vekgeom
