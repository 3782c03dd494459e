#include "enumeration/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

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

namespace {

// The items of one RunInOrderAsDone: handed out in order, marked done as they finish.
class InOrderItems {
 public:
  InOrderItems(std::size_t count, const std::function<void(std::size_t)>& work)
      : count_(count), work_(work), done_(new std::atomic<bool>[count]) {
    for (std::size_t i = 0; i < count; ++i) done_[i] = false;
  }

  // Runs the next item not yet taken; false when none is left or the run stopped.
  bool RunNext() {
    if (stopped_) return false;
    const std::size_t i = next_++;
    if (i >= count_) return false;
    try {
      work_(i);
    } catch (...) {
      Stop();
      throw;
    }
    done_[i] = true;
    Wake();
    return true;
  }

  // Waits until item i is done or the run stopped; true when it is done.
  bool WaitFor(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait(lock, [&] { return done_[i] || stopped_; });
    return done_[i];
  }

  bool Done(std::size_t i) const { return done_[i]; }
  bool Stopped() const { return stopped_; }

  void Stop() {
    stopped_ = true;
    Wake();
  }

 private:
  void Wake() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    woken_.notify_all();
  }

  const std::size_t count_;
  const std::function<void(std::size_t)>& work_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
};

}  // namespace

void RunInOrderAsDone(std::size_t count, const std::function<void(std::size_t)>& work,
                      const std::function<void(std::size_t)>& then) {
  const int threads = SideBySideThreads();
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      then(i);
    }
    return;
  }
  InOrderItems items(count, work);
  tbb::task_arena arena(threads);
  arena.execute([&] {
    tbb::task_group helpers;
    for (int t = 1; t < threads; ++t)
      helpers.run([&] {
        while (items.RunNext()) {
        }
      });
    std::exception_ptr failure;
    try {
      for (std::size_t entered = 0; entered < count && !items.Stopped();) {
        if (items.Done(entered)) {
          then(entered++);
        } else if (!items.RunNext() && !items.WaitFor(entered)) {
          break;  // a helper's work failed: its exception comes with the wait below
        }
      }
    } catch (...) {
      failure = std::current_exception();
      items.Stop();
    }
    helpers.wait();  // rethrows a helper's exception
    if (failure) std::rethrow_exception(failure);
  });
}

}  // namespace vek
