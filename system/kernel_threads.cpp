#include "system/kernel_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <tbb/task_arena.h>

#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

std::atomic<int> g_threadCount{0};  // 0: every core

// Below this many faces the kernel's parallel mode starts and joins its tasks for little work.
constexpr int kParallelFaces = 64;

}  // namespace

void SetThreadCount(int count) { g_threadCount = count > 0 ? count : 0; }

int GetThreadCount() {
  const int count = g_threadCount;
  if (count > 0) return count;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

int ThreadsFor(int faces) { return faces >= kParallelFaces ? GetThreadCount() : 1; }

void RunWithThreads(int threads, const std::function<void()>& work) {
  // More threads than cores gain nothing, and TBB warns on stderr about the workers it cannot give.
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores > 0) threads = std::min(threads, static_cast<int>(cores));
  if (threads <= 1) {
    work();
    return;
  }
  // The kernel's parallel loops run on TBB: an arena of its own bounds them, whatever the host's
  // own use of TBB. The calling thread joins the arena and runs `work` itself.
  tbb::task_arena arena(threads);
  arena.execute(work);
}

}  // namespace VEK_System
