// A crash inside guarded kernel work ends the work, not the process.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "system/signal_guard.h"

namespace {

using VEK_System::GuardEnd;
using VEK_System::RunGuarded;

constexpr double kNoLimit = 0.0;

TEST(SignalGuard, ACrashSignalAbandonsTheWorkAndTheProcessGoesOn) {
  for (int raised : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    bool after = false;
    int signal = 0;
    EXPECT_EQ(GuardEnd::Crashed, RunGuarded(
                                     [&] {
                                       std::raise(raised);
                                       after = true;
                                     },
                                     kNoLimit, signal))
        << raised;
    EXPECT_EQ(raised, signal);
    EXPECT_FALSE(after) << raised;
  }
  int runs = 0;
  int signal = -1;
  EXPECT_EQ(GuardEnd::Done, RunGuarded([&] { ++runs; }, kNoLimit, signal));
  EXPECT_EQ(1, runs);
  EXPECT_EQ(0, signal);
}

TEST(SignalGuard, GuardsNestAndExceptionsPassThrough) {
  bool outerFinished = false;
  int signal = 0;
  EXPECT_EQ(GuardEnd::Done, RunGuarded(
                                [&] {
                                  int inner = 0;
                                  EXPECT_EQ(GuardEnd::Crashed,
                                            RunGuarded([] { std::raise(SIGSEGV); }, kNoLimit, inner));
                                  outerFinished = true;
                                },
                                kNoLimit, signal));
  EXPECT_TRUE(outerFinished);
  EXPECT_THROW(RunGuarded([] { throw std::runtime_error("kernel error"); }, kNoLimit, signal), std::runtime_error);
  EXPECT_EQ(GuardEnd::Crashed, RunGuarded([] { std::raise(SIGSEGV); }, kNoLimit, signal))
      << "still guarded after an exception";
}

}  // namespace
