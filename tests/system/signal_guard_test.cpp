// A crash inside guarded kernel work ends the work, not the process.

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <ctime>
#include <functional>
#include <stdexcept>

#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>

#include "system/signal_guard.h"

namespace {

using VEK_System::GuardEnd;
using VEK_System::RunGuarded;
using VEK_System::RunUntimed;

// Raises signals and uses up processor time inside RunGuarded, and checks how each run is
// reported: Done, Crashed or OutOfTime, with the signal's number in the last argument. Spin serves
// the cases with a budget, while InKernelTryBlock puts an OCCT error handler between the guard and
// the work. The tests also look at what remains afterwards: flags set by code behind the end,
// OCCT's list of open try blocks, and whether a further guarded run still works. A budget of 0
// sets no limit.
constexpr double kNoLimit = 0.0;

TEST(SignalGuard, ACrashSignalAbandonsTheWorkAndTheProcessGoesOn) {
  for (int raised : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    bool after = false;
    int signal = 0;
    EXPECT_EQ(GuardEnd::Crashed, RunGuarded(
                                     [&] {
                                       std::raise(raised);
                                       // Reached only if the work carries on behind the raise,
                                       // which the guard must prevent.
                                       after = true;
                                     },
                                     kNoLimit, signal))
        << raised;
    EXPECT_EQ(raised, signal);
    EXPECT_FALSE(after) << raised;
  }
  int runs = 0;
  // Starting from -1 shows that a clean run writes the 0 itself.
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
                                  // The inner guard takes the crash alone: the outer work goes on
                                  // to its next line and ends Done.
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

// Spins until this thread has used `seconds` of processor time.
void Spin(double seconds) {
  const std::clock_t start = std::clock();
  // The difference becomes a double before the division, so fractions of a second such as 0.05
  // count.
  while (static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC < seconds) {
  }
}

// Runs `work` inside a try block as the kernel's own code opens one to turn signals into kernel
// exceptions.
void InKernelTryBlock(const std::function<void()>& work) {
  // The handler joins OCCT's list of open try blocks when it is constructed and leaves it when
  // destroyed, so a jump past this frame that skips the destructor would leave a dead entry
  // behind.
  Standard_ErrorHandler tryBlock;
  // setjmp returns 0 when the label is set and the work is still to run; it returns a second time,
  // with another value, when the kernel jumps back here with an error.
  if (setjmp(tryBlock.Label()) != 0) {
    tryBlock.Catches(STANDARD_TYPE(Standard_Failure));
    tryBlock.Error()->Reraise();
  }
  work();
}

// Work ended inside the kernel's own try blocks leaves them as the kernel's exceptions do: none is
// left on this thread's list (the next kernel call walks it), and no kernel catch clause takes the
// end for an error of its own to carry on from.
TEST(SignalGuard, WorkEndedInsideKernelTryBlocksLeavesNoneBehind) {
  struct Case {
    const char* name;
    // The out-of-time case spins for 5 seconds against a budget of 0.01, so it can only end by
    // being cut short.
    double budget;
    void (*end)();
    GuardEnd expected;
  };
  const Case cases[] = {
      {"crash", kNoLimit, [] { std::raise(SIGSEGV); }, GuardEnd::Crashed},
      {"out of time", 0.01, [] { Spin(5.0); }, GuardEnd::OutOfTime},
  };
  for (const Case& c : cases) {
    bool kernelCaught = false;
    int signal = 0;
    EXPECT_EQ(c.expected, RunGuarded(
                              [&] {
                                try {
                                  // Two blocks deep, so that more than the innermost handler has
                                  // to be taken off the list.
                                  InKernelTryBlock([&] { InKernelTryBlock(c.end); });
                                } catch (const Standard_Failure&) {
                                  // Would be set if the guard's end came through as a kernel
                                  // failure, which kernel code might handle and then carry on.
                                  kernelCaught = true;
                                }
                              },
                              c.budget, signal))
        << c.name;
    EXPECT_FALSE(kernelCaught) << c.name;
    EXPECT_FALSE(Standard_ErrorHandler::IsInTryBlock()) << c.name;
  }
}

TEST(SignalGuard, WorkThatSwallowsItsEndStillEndsCrashed) {
  bool carriedOn = false;
  int signal = 0;
  EXPECT_EQ(GuardEnd::Crashed, RunGuarded(
                                   [&] {
                                     try {
                                       InKernelTryBlock([] { std::raise(SIGSEGV); });
                                     } catch (...) {
                                     }
                                     // The catch-all above swallows the end and the work runs to
                                     // its last line. The result must still be Crashed with
                                     // SIGSEGV, so the guard may not judge by a normal return
                                     // alone.
                                     carriedOn = true;
                                   },
                                   kNoLimit, signal));
  EXPECT_EQ(SIGSEGV, signal);
  EXPECT_TRUE(carriedOn);
}

TEST(SignalGuard, ASpentBudgetEndsTheWorkAfterUntimedPartsNotInside) {
  bool untimedFinished = false;
  bool after = false;
  int signal = 0;
  EXPECT_EQ(GuardEnd::OutOfTime, RunGuarded(
                                     [&] {
                                       RunUntimed([&] {
                                         // Already five times the budget of 0.01, yet the untimed
                                         // part must run to its end; the spent budget takes effect
                                         // only in the timed spin that follows.
                                         Spin(0.05);
                                         untimedFinished = true;
                                       });
                                       Spin(1.0);
                                       after = true;
                                     },
                                     0.01, signal));
  EXPECT_TRUE(untimedFinished);
  EXPECT_FALSE(after);
}

}  // namespace
