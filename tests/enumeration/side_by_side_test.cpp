// Work run side by side with the outcome of running it in order through a shared state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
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
