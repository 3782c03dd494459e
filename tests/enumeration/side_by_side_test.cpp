// Work run side by side with the outcome of running it in order through a shared state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#include "enumeration/side_by_side.h"
#include "vek/system_helpers.h"

namespace {

// Each call raises the state to what its item needs and returns the state it was run with, as the
// tolerance of a body that had to be meshed coarser does for the bodies after it.
TEST(RunAsInOrder, GivesWhatRunningInOrderGives) {
  struct Case {
    const char* name;
    std::vector<int> needs;
  };
  const Case cases[] = {
      {"no call changes the state", {0, 0, 0, 0, 0}},
      {"the first call raises it", {3, 0, 0, 0, 0}},
      {"a call in the middle, then a later one", {0, 0, 2, 0, 5, 1}},
      {"one call", {4}},
      {"no calls", {}},
  };
  for (const int threads : {1, 2, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(threads);
      const std::size_t count = c.needs.size();
      std::vector<int> expected(count);
      int expectedState = 1;
      for (std::size_t i = 0; i < count; ++i) {
        expected[i] = expectedState;
        expectedState = std::max(expectedState, c.needs[i]);
      }

      std::atomic<int> calls{0};
      VEK_System::SetThreadCount(threads);
      const bool sideBySide = vek::SideBySideThreads() > 1;  // not on a machine of one core
      int state = 1;
      const std::vector<int> results = vek::RunAsInOrder<int>(
          count, state,
          [&](std::size_t i, int& own) {
            ++calls;
            const int seen = own;
            own = std::max(own, c.needs[i]);
            return seen;
          },
          [](int a, int b) { return a == b; });
      VEK_System::SetThreadCount(0);

      EXPECT_EQ(results, expected);
      EXPECT_EQ(state, expectedState);
      // Once a call has changed the state, the calls after it run again; no call runs a third time.
      const auto firstChange = std::find_if(c.needs.begin(), c.needs.end(), [](int need) { return need > 1; });
      const std::size_t again =
          sideBySide && count > 1 && firstChange != c.needs.end() ? c.needs.end() - firstChange - 1 : 0;
      EXPECT_EQ(static_cast<std::size_t>(calls), count + again);
    }
  }
}

}  // namespace

namespace {

// What follows each piece of work runs in order, once, after it, and keeps pace with the work: the
// first follows long before the last piece of work is done.
TEST(RunInOrderAsDone, FollowsEachPieceOfWorkInOrderAsItIsDone) {
  constexpr std::size_t kCount = 60;
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    VEK_System::SetThreadCount(threads);
    std::vector<std::atomic<bool>> done(kCount);
    std::vector<std::size_t> followed;
    std::atomic<std::size_t> finished{0};
    std::size_t finishedAtFirst = kCount;
    vek::RunInOrderAsDone(
        kCount,
        [&](std::size_t i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          done[i] = true;
          ++finished;
        },
        [&](std::size_t i) {
          EXPECT_TRUE(done[i]);
          if (followed.empty()) finishedAtFirst = finished;
          followed.push_back(i);
        });
    VEK_System::SetThreadCount(0);
    std::vector<std::size_t> expected(kCount);
    for (std::size_t i = 0; i < kCount; ++i) expected[i] = i;
    EXPECT_EQ(expected, followed);
    EXPECT_LT(finishedAtFirst, kCount / 2);
  }
}

TEST(RunInOrderAsDone, AFailureStopsTheRestAndReachesTheCaller) {
  for (const int threads : {1, 2}) {
    for (const bool inWork : {true, false}) {
      SCOPED_TRACE(threads);
      SCOPED_TRACE(inWork ? "the work fails" : "what follows fails");
      VEK_System::SetThreadCount(threads);
      std::vector<std::size_t> followed;
      std::atomic<std::size_t> started{0};
      EXPECT_THROW(vek::RunInOrderAsDone(
                       40,
                       [&](std::size_t i) {
                         ++started;
                         if (inWork && i == 5) throw std::runtime_error("work");
                       },
                       [&](std::size_t i) {
                         if (!inWork && i == 5) throw std::runtime_error("then");
                         followed.push_back(i);
                       }),
                   std::runtime_error);
      VEK_System::SetThreadCount(0);
      for (const std::size_t i : followed) EXPECT_LT(i, 5u);
      EXPECT_LT(started, 40u + 1);
    }
  }
}

}  // namespace
