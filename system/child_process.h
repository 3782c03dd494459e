// Work that may crash, spin or eat memory, done in a forked child under limits:
// a bad input ends the child, never the host.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace VEK_System {

struct ChildLimits {
  double cpuSeconds = 60.0;       // CPU time of the child
  double wallSeconds = 240.0;     // time the host waits for it
  std::uint64_t memoryBytes = 0;  // address space the child may add; 0: no limit
};

enum class ChildEnd {
  Done,         // the work returned true and its output arrived whole
  Failed,       // the work returned false; its output, if whole, says why
  Crashed,      // the child died by a signal
  OutOfTime,    // the child used its CPU time
  Late,         // the host stopped waiting at the wall-clock limit: the child was blocked or starved
  OutOfMemory,  // the work ran out of memory
  NotStarted,   // no pipe or no fork
};

struct ChildResult {
  ChildEnd end = ChildEnd::NotStarted;
  int signal = 0;  // the signal that ended a crashed child
  std::vector<char> output;
};

// Runs `work` in a child process of this one. The child starts as a copy of this
// process, with standard input and output on /dev/null, default crash handlers, no
// core dump, and the limits applied; what `work` puts into its argument comes back
// in `output`, whether it returned true or false. The child is killed when the calling
// thread ends (the host died). Wait for it from one thread: the child holds only the
// calling one.
ChildResult RunInChild(const std::function<bool(std::vector<char>& output)>& work, const ChildLimits& limits);

}  // namespace VEK_System
