// The files a command writes, checked before any work: a run never writes over one of its own inputs.
#pragma once

#include <string>
#include <vector>

namespace vekgeom {

// True when both names reach one existing file (the same device and inode), however they are
// spelled and whatever symbolic or hard links lead there.
bool SameFile(const std::string& a, const std::string& b);

// An input of a command, named in messages by its role ("the model").
struct InputFile {
  std::string role;
  std::string path;
};

// Checks the files written for `option` (its files and any written beside them): none may be one
// of `inputs`, a usage error. Prints one line and returns the exit status when a check fails;
// returns 0 otherwise.
int CheckOutput(const std::string& option, const std::vector<std::string>& written,
                const std::vector<InputFile>& inputs);

}  // namespace vekgeom
