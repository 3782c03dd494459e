#include "enumeration/side_by_side.h"

#include <algorithm>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "vek/system_helpers.h"

namespace vek {

int SideBySideThreads() {
  // More threads than cores gain nothing, and TBB warns on stderr about the workers it cannot give.
  const unsigned cores = std::thread::hardware_concurrency();
  return std::min(VEK_System::GetThreadCount(), cores > 0 ? static_cast<int>(cores) : 1);
}

void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
  const int threads = SideBySideThreads();
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  // An arena of its own bounds the threads, whatever the host's own use of TBB.
  tbb::task_arena arena(threads);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](const tbb::blocked_range<std::size_t>& range) {
      for (std::size_t i = range.begin(); i != range.end(); ++i) work(i);
    });
  });
}

}  // namespace vek
