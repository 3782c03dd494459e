// Work that may crash or spin, done on the calling thread: a crash signal or a
// spent CPU budget ends the work, not the process.
#pragma once

#include <functional>

namespace VEK_System {

enum class GuardEnd {
  Done,       // the work returned
  Crashed,    // it raised SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT
  OutOfTime,  // it used more than its CPU time on this thread
};

// Runs `work` with the crash signals caught on this thread and a CPU-time
// timer (none for a budget that is not a positive finite number of seconds); an exception it
// throws passes through. A caught signal jumps straight back here: the work's
// frames are not unwound, so what they allocated stays allocated and a lock
// they held stays held. That is the price of staying in one process; isolation
// in a child process has none of it. `signal` receives the crash signal.
GuardEnd RunGuarded(const std::function<void()>& work, double cpuSeconds, int& signal);

}  // namespace VEK_System
