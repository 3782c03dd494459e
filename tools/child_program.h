// Other programs run by vekgeom as its child processes: the arguments go to the program as they are,
// never through a shell, standard input is /dev/null, and a child is killed when vekgeom ends, so
// that a killed batch leaves nothing running behind it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vekgeom {

// Starts the program `arguments[0]` (looked up on PATH when it holds no slash) with the arguments,
// in `folder` (this process's own when empty), its standard output and error on the descriptors `out`
// and `err`. Returns the child's process id, or -1 with the system's reason in `error`.
pid_t StartChild(const std::vector<std::string>& arguments, const std::string& folder, int out, int err,
                 std::string& error);

// How a child ended.
struct ChildExit {
  bool exited = false;  // it returned `code`; otherwise the signal `signal` ended it
  int code = 0;
  int signal = 0;
  rusage usage{};
};

// Reaps child `pid` once it has ended: waits for it when `block`, else returns false at once while
// it runs.
bool ReapChild(pid_t pid, bool block, ChildExit& exit);

// A file with no name for a child's output, removed when its last descriptor closes; -1 with the
// system's reason when none can be made.
int UnnamedFile(std::string& error);

// The content of a file from its start, at most `maxBytes` of it; `whole` tells whether that was all.
std::string ReadFromStart(int fd, std::size_t maxBytes, bool& whole);

// What a short program (sbatch, squeue) did.
struct ProgramRun {
  bool started = false;  // false: `error` says why it did not start
  bool exited = false;   // it ended of itself with `exitCode` (not killed, not past its time)
  int exitCode = -1;
  std::string out;
  std::string err;
  std::string error;
};

// Runs a short program to its end, in `folder` (this process's own when empty), killing it after
// `seconds`; its outputs are kept up to 1 MiB each.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder, double seconds);

}  // namespace vekgeom
