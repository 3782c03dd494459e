// How many threads the kernel's own work may use (SetThreadCount), and running work within that.
#pragma once

#include <functional>

namespace VEK_System {

// The threads for one kernel operation on `faces` faces: 1 (its serial mode) when only one thread
// is allowed or when the operation is too small for the parallel mode to gain more than it costs.
int ThreadsFor(int faces);

// Runs `work` on the calling thread such that the kernel's parallel algorithms inside it use at most
// `threads` threads in all.
void RunWithThreads(int threads, const std::function<void()>& work);

}  // namespace VEK_System
