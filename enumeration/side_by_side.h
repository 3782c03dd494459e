// Independent pieces of work of one enumeration run side by side on worker threads, as many as the
// kernel's thread count allows (VEK_System::SetThreadCount); with one thread, in order on the
// calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace vek {

// Calls work(0) ... work(count - 1), each once, in any order and on any of the allowed threads;
// returns when all have returned. The first exception that one throws reaches the caller, once
// the others have stopped.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace vek
