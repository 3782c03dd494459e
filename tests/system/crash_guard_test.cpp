// A crash inside a guarded kernel operation ends the operation, not the process.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "system/crash_guard.h"

namespace {

// Raises crash signals inside RunCatchingCrashes and checks that it returns false, leaves the rest
// of the callable unrun and lets the process go on; a callable that finishes gives true.
TEST(CrashGuard, ACrashSignalAbandonsTheOperationAndTheProcessGoesOn) {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    bool after = false;
    EXPECT_FALSE(VEK_System::RunCatchingCrashes([&] {
      std::raise(signal);
      after = true;
    })) << signal;
    EXPECT_FALSE(after) << signal;
  }
  int runs = 0;
  EXPECT_TRUE(VEK_System::RunCatchingCrashes([&] { ++runs; }));
  EXPECT_EQ(1, runs);
}

TEST(CrashGuard, GuardsNestAndExceptionsPassThrough) {
  bool outerFinished = false;
  EXPECT_TRUE(VEK_System::RunCatchingCrashes([&] {
    // The inner guard takes the signal, so the outer callable runs on to its end and its guard
    // reports true.
    EXPECT_FALSE(VEK_System::RunCatchingCrashes([] { std::raise(SIGSEGV); }));
    outerFinished = true;
  }));
  EXPECT_TRUE(outerFinished);
  EXPECT_THROW(VEK_System::RunCatchingCrashes([] { throw std::runtime_error("kernel error"); }), std::runtime_error);
  EXPECT_FALSE(VEK_System::RunCatchingCrashes([] { std::raise(SIGSEGV); })) << "still guarded after an exception";
}

}  // namespace
