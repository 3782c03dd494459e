// Independent pieces of work of one enumeration run side by side on worker threads, as many as the
// kernel's thread count allows (VEK_System::SetThreadCount); with one thread, in order on the
// calling thread.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vek {

// Calls work(0) ... work(count - 1), each once, in any order and on any of the allowed threads;
// returns when all have returned. The first exception that one throws reaches the caller, once
// the others have stopped.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

// How many threads RunSideBySide runs work on: the thread count, at most the cores.
int SideBySideThreads();

// Calls work(0) ... work(count - 1) side by side as RunSideBySide does, and then(i) on the calling
// thread in the order of i, each as soon as work(0) ... work(i) have returned, while later work
// goes on: what follows the work keeps pace with it. The calling thread takes work itself while
// the next `then` waits. An exception from either stops the rest (work under way finishes) and
// reaches the caller; no then(i) runs after it.
void RunInOrderAsDone(std::size_t count, const std::function<void(std::size_t)>& work,
                      const std::function<void(std::size_t)>& then);

// Calls work(i, state) for i = 0 ... count - 1 and returns what they return, with the outcome of
// calling them in order, each on `state` as the calls before it left it; `work` depends on nothing
// else that they change. Side by side, each call first runs on its own copy of `state` as it is now;
// then, in order, a call's result and copy stand while `state` is the same (by `same`) as it was at
// the start, and once a call has changed it, the calls after it run again, in order, on `state`. So
// it pays where calls seldom change the state; on one thread, the calls simply run in order.
template <class Result, class State, class Work, class Same>
std::vector<Result> RunAsInOrder(std::size_t count, State& state, Work work, Same same) {
  std::vector<Result> results(count);
  std::size_t i = 0;
  if (count > 1 && SideBySideThreads() > 1) {
    const State start = state;
    std::vector<State> states(count, start);
    RunSideBySide(count, [&](std::size_t k) { results[k] = work(k, states[k]); });
    for (; i < count && same(state, start); ++i) state = states[i];
  }
  for (; i < count; ++i) results[i] = work(i, state);
  return results;
}

}  // namespace vek
