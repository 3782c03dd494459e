#include "system/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VEK_System {

namespace {

// How the child tells the host how the work ended.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoMemory = 3;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The address space this process has mapped now, in bytes; 0 when unknown.
std::uint64_t MappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

void SetLimit(int resource, rlim_t value) {
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) return;
  rlimit wanted{};
  wanted.rlim_max = current.rlim_max == RLIM_INFINITY ? value : std::min(value, current.rlim_max);
  wanted.rlim_cur = wanted.rlim_max;
  ::setrlimit(resource, &wanted);
}

rlim_t CpuLimit(const ChildLimits& limits) { return static_cast<rlim_t>(std::max(1.0, std::ceil(limits.cpuSeconds))); }

[[noreturn]] void RunChild(int out, pid_t parent, const std::function<bool(std::vector<char>&)>& work,
                           const ChildLimits& limits) {
  // Die with the host: a killed host must not leave its reader running. The signal is armed for
  // the thread that forked, which waits for this child; a host that died before it was armed
  // has already left this child to another parent.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kExitFailed);
  // A crash here ends this process quietly instead of reaching the host's handlers.
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGXCPU, SIGTERM, SIGALRM, SIGVTALRM, SIGPROF})
    std::signal(signal, SIG_DFL);
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }

  SetLimit(RLIMIT_CORE, 0);
  // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
  rlimit cpu{};
  cpu.rlim_cur = CpuLimit(limits);
  cpu.rlim_max = cpu.rlim_cur + 1;
  ::setrlimit(RLIMIT_CPU, &cpu);
  if (limits.memoryBytes > 0) SetLimit(RLIMIT_AS, static_cast<rlim_t>(MappedBytes() + limits.memoryBytes));

  int status = kExitFailed;
  try {
    std::vector<char> output;
    const bool done = work(output);
    // A failed work's output says why it failed.
    if (WriteAll(out, output.data(), output.size()) && done) status = kExitDone;
  } catch (const std::bad_alloc&) {
    status = kExitNoMemory;
  } catch (...) {
    status = kExitFailed;
  }
  // No exit handlers, no flushing of the host's buffers: they belong to the host.
  ::_exit(status);
}

}  // namespace

ChildResult RunInChild(const std::function<bool(std::vector<char>& output)>& work, const ChildLimits& limits) {
  ChildResult result;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return result;
  }
  if (child == 0) {
    ::close(pipeEnds[0]);
    RunChild(pipeEnds[1], parent, work, limits);
  }
  ::close(pipeEnds[1]);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::max(1.0, limits.wallSeconds)));
  bool late = false;
  char chunk[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      late = true;
      break;
    }
    pollfd ready{pipeEnds[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    const ssize_t got = ::read(pipeEnds[0], chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.insert(result.output.end(), chunk, chunk + got);
  }
  ::close(pipeEnds[0]);
  if (late) ::kill(child, SIGKILL);

  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = ::wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);

  result.end = ChildEnd::Failed;
  if (waited != child) {
    // Reaped by someone else: how it ended is unknown.
  } else if (late) {
    result.end = ChildEnd::Late;
  } else if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == kExitDone) result.end = ChildEnd::Done;
    if (code == kExitNoMemory) result.end = ChildEnd::OutOfMemory;
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    const bool cpuSpent = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec >= static_cast<long>(CpuLimit(limits));
    result.end =
        result.signal == SIGXCPU || (result.signal == SIGKILL && cpuSpent) ? ChildEnd::OutOfTime : ChildEnd::Crashed;
  }
  if (result.end != ChildEnd::Done && result.end != ChildEnd::Failed) result.output.clear();
  return result;
}

}  // namespace VEK_System
