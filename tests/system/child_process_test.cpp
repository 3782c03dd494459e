// Work done in a child process: how it ended, what it said, and that it dies with its host.
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/child_process.h"

namespace {

using VEK_System::ChildEnd;
using VEK_System::ChildLimits;
using VEK_System::ChildResult;
using VEK_System::RunInChild;

ChildLimits ShortLimits() {
  ChildLimits limits;
  limits.cpuSeconds = 1.0;
  limits.wallSeconds = 20.0;
  return limits;
}

TEST(ChildProcess, ReportsHowTheWorkEndedAndWhatAFailedWorkSaid) {
  struct Case {
    const char* name;
    std::function<bool(std::vector<char>&)> work;
    ChildEnd end;
    std::string output;
    double wallSeconds = ShortLimits().wallSeconds;
  };
  const std::vector<Case> cases = {
      {"done",
       [](std::vector<char>& out) {
         out = {'o', 'k'};
         return true;
       },
       ChildEnd::Done, "ok"},
      {"failed",
       [](std::vector<char>& out) {
         out = {'w', 'h', 'y'};
         return false;
       },
       ChildEnd::Failed, "why"},
      {"spins",
       [](std::vector<char>&) {
         for (volatile unsigned long turns = 0;; turns = turns + 1) {
         }
         return true;
       },
       ChildEnd::OutOfTime, ""},
      {"crashes", [](std::vector<char>&) { return std::raise(SIGSEGV) == 0; }, ChildEnd::Crashed, ""},
      // Blocked, as on a lock that another thread of the host held when it forked: no CPU time
      // is spent, the host stops waiting.
      {"blocks",
       [](std::vector<char>&) {
         for (;;) pause();
         return true;
       },
       ChildEnd::Late, "", 1.0},
  };
  for (const Case& c : cases) {
    ChildLimits limits = ShortLimits();
    limits.wallSeconds = c.wallSeconds;
    const ChildResult result = RunInChild(c.work, limits);
    EXPECT_EQ(result.end, c.end) << c.name;
    EXPECT_EQ(std::string(result.output.begin(), result.output.end()), c.output) << c.name;
  }
}

// A stand-in host starts a child that never ends and is killed; the child must go with it. The
// watcher that kills the host takes in the orphan (a subreaper), so that it can tell.
TEST(ChildProcess, DiesWithTheHostThatStartedIt) {
  const pid_t watcher = fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int pids[2];
    if (pipe(pids) != 0) _exit(2);
    const pid_t host = fork();
    if (host == 0) {
      ChildLimits limits;
      limits.cpuSeconds = 60.0;
      limits.wallSeconds = 60.0;
      RunInChild(
          [&](std::vector<char>&) {
            const pid_t self = getpid();
            if (write(pids[1], &self, sizeof self) != sizeof self) return false;
            for (;;) pause();
          },
          limits);
      _exit(0);
    }
    pid_t child = 0;
    if (host < 0 || read(pids[0], &child, sizeof child) != sizeof child) _exit(2);
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
    for (int tick = 0; tick < 1000; ++tick) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) _exit(WIFSIGNALED(status) ? 0 : 3);
      usleep(10000);
    }
    kill(child, SIGKILL);  // it outlived its host: clean up, then fail
    waitpid(child, nullptr, 0);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the child outlived its host by ten seconds";
}

}  // namespace
