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

// Runs `work` with the crash signals caught on this thread and a CPU-time timer (none for a budget
// that is not a positive finite number of seconds); an exception it throws passes through.
//
// A caught signal ends the work the way the kernel ends work on a signal: it is raised into the
// innermost kernel try block on this thread (the guard has one of its own around the work), which
// unwinds from there as a C++ exception that none of the kernel's catch clauses take. So every kernel
// try block the work had entered is left and the kernel locks registered with them are released
// (jumping straight back would leave the kernel's list of try blocks pointing into abandoned
// frames, for the next kernel call to walk). The frames between the fault and that try block are
// skipped, not unwound: what they allocated stays allocated and a lock they held outside the
// kernel's stays held. That is the price of staying in one process; isolation in a child process
// has none of it. `signal` receives the signal that ended the work. The timer ends the work once:
// work that swallows every exception runs on to its end, and still ends out of time.
GuardEnd RunGuarded(const std::function<void()>& work, double cpuSeconds, int& signal);

// Runs `work` with the CPU-time timer of a guard on this thread held back: a budget spent meanwhile
// ends the guarded work as soon as `work` returns, not inside it. For work that takes a lock of the
// whole process, such as loading a library.
void RunUntimed(const std::function<void()>& work);

}  // namespace VEK_System
