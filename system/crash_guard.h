// Keeps a crash inside a kernel algorithm from ending the host.
#pragma once

#include <functional>

namespace VEK_System {

// Runs `operation` on this thread. When it raises SIGSEGV, SIGBUS, SIGFPE or SIGILL, the operation is
// abandoned at once and false comes back; otherwise true. An abandoned operation runs no
// destructors: what it had allocated leaks, and its results must not be used. Signals raised
// outside a guarded operation go to the handler that was there before (by default the process
// ends as it would have).
bool RunCatchingCrashes(const std::function<void()>& operation);

}  // namespace VEK_System
