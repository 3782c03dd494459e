#include "system/signal_guard.h"

#include <cmath>
#include <csetjmp>
#include <csignal>
#include <ctime>
#include <exception>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace VEK_System {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Sent by the CPU timer of a guard to its own thread.
constexpr int kTimerSignal = SIGVTALRM;
constexpr std::size_t kAlternateStackSize = 256 * 1024;

struct Guard {
  sigjmp_buf jump;
};

thread_local Guard* t_guard = nullptr;

// The handlers are installed while any thread runs a guard; the host's come back after.
std::mutex g_mutex;
int g_users = 0;
struct sigaction g_previous[NSIG];

bool IsCrashSignal(int signal) {
  for (int crash : kCrashSignals)
    if (crash == signal) return true;
  return false;
}

void OnSignal(int signal, siginfo_t*, void*) {
  Guard* const guard = t_guard;
  if (guard != nullptr) siglongjmp(guard->jump, signal);
  // A tick of a timer that was stopped late: nothing to do.
  if (signal == kTimerSignal) return;
  // Not raised under a guard: the host's handling applies. A fault repeats on return and
  // reaches it; a raised signal is raised again.
  sigaction(signal, &g_previous[signal], nullptr);
  if (signal == SIGABRT) raise(signal);
}

void Install() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_users++ > 0) return;
  struct sigaction action {};
  action.sa_sigaction = &OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kCrashSignals) sigaction(signal, &action, &g_previous[signal]);
  sigaction(kTimerSignal, &action, &g_previous[kTimerSignal]);
}

void Uninstall() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_users > 0) return;
  for (int signal : kCrashSignals) sigaction(signal, &g_previous[signal], nullptr);
  sigaction(kTimerSignal, &g_previous[kTimerSignal], nullptr);
}

// A CPU-time timer of this thread that sends kTimerSignal to it.
class ThreadCpuTimer {
 public:
  explicit ThreadCpuTimer(double seconds) {
    if (!(seconds > 0.0) || std::isinf(seconds)) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kTimerSignal;
    event._sigev_un._tid = ::gettid();
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) != 0) return;
    created_ = true;
    itimerspec spec{};
    const double whole = seconds < 0.001 ? 0.001 : seconds;
    spec.it_value.tv_sec = static_cast<time_t>(whole);
    spec.it_value.tv_nsec = static_cast<long>((whole - static_cast<double>(spec.it_value.tv_sec)) * 1e9);
    timer_settime(timer_, 0, &spec, nullptr);
  }
  ~ThreadCpuTimer() {
    if (!created_) return;
    timer_delete(timer_);
    // A tick that fired just before is still pending for this thread: take it.
    sigset_t timerOnly;
    sigemptyset(&timerOnly);
    sigaddset(&timerOnly, kTimerSignal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &timerOnly, &previous);
    const timespec now{0, 0};
    while (sigtimedwait(&timerOnly, nullptr, &now) == kTimerSignal) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ThreadCpuTimer(const ThreadCpuTimer&) = delete;
  ThreadCpuTimer& operator=(const ThreadCpuTimer&) = delete;

 private:
  timer_t timer_{};
  bool created_ = false;
};

// An alternate signal stack for this thread unless it has one: a stack overflow is a crash too.
class AlternateStack {
 public:
  AlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    memory_.resize(kAlternateStackSize);
    stack_t stack{};
    stack.ss_sp = memory_.data();
    stack.ss_size = memory_.size();
    installed_ = sigaltstack(&stack, nullptr) == 0;
  }
  ~AlternateStack() {
    if (!installed_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  std::vector<char> memory_;
  bool installed_ = false;
};

}  // namespace

GuardEnd RunGuarded(const std::function<void()>& work, double cpuSeconds, int& signal) {
  signal = 0;
  Guard guard;
  Guard* const outer = t_guard;
  AlternateStack stack;
  Install();
  int caught = 0;
  std::exception_ptr thrown;
  {
    ThreadCpuTimer timer(cpuSeconds);
    caught = sigsetjmp(guard.jump, 1);
    if (caught == 0) {
      t_guard = &guard;
      try {
        work();
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    t_guard = outer;
  }
  Uninstall();
  if (thrown) std::rethrow_exception(thrown);
  if (caught == 0) return GuardEnd::Done;
  if (caught == kTimerSignal) return GuardEnd::OutOfTime;
  signal = caught;
  return IsCrashSignal(caught) ? GuardEnd::Crashed : GuardEnd::Done;
}

}  // namespace VEK_System
