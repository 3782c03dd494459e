#include "system/signal_guard.h"

#include <cmath>
#include <csetjmp>
#include <csignal>
#include <ctime>
#include <exception>
#include <mutex>
#include <vector>

#include <unistd.h>

#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>

namespace VEK_System {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Sent by the CPU timer of a guard to its own thread.
constexpr int kTimerSignal = SIGVTALRM;
constexpr std::size_t kAlternateStackSize = 256 * 1024;

// Thrown through the work's frames once a signal has ended it: neither a kernel exception nor a
// standard one, so that the catch clauses in between let it through.
struct WorkEnded {};

// The kernel exception a signal is raised as. A kernel try block re-throws what it catches through
// Throw(), which throws WorkEnded instead of a copy of this.
class SignalEndsWork : public Standard_Failure {
 public:
  SignalEndsWork() : Standard_Failure("a signal ended the guarded work") {}

 protected:
  void Throw() const override { throw WorkEnded{}; }
};

struct Guard {
  // Made before the work runs: the signal handler allocates nothing.
  Handle(Standard_Failure) ending = new SignalEndsWork();
  volatile sig_atomic_t signal = 0;  // the signal that ended the work, 0 while none did
  // Each jump leaves one reference to `ending` behind: the kernel's jump skips the destruction of
  // the handle it passes on.
  volatile sig_atomic_t jumps = 0;
  Guard* outer = nullptr;     // the guard this one runs inside, on this thread
  std::exception_ptr thrown;  // what the work threw
};

thread_local Guard* t_guard = nullptr;

// The handlers are installed while any thread runs a guard; the host's come back after.
std::mutex g_mutex;
int g_users = 0;
struct sigaction g_previous[NSIG];

void OnSignal(int signal, siginfo_t*, void*) {
  Guard* const guard = t_guard;
  if (guard != nullptr) {
    // A tick after the work was ended (it swallowed the exception, or it is being unwound).
    if (signal == kTimerSignal && guard->signal != 0) return;
    if (guard->signal == 0) guard->signal = signal;
    // Jumps to the innermost kernel try block of this thread; does not return.
    guard->jumps = guard->jumps + 1;
    guard->ending->Jump();
  }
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
  ThreadCpuTimer() = default;
  // Starts counting this thread's CPU time; a budget that is not a positive finite number of
  // seconds starts nothing.
  void Start(double seconds) {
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

// Runs the work inside a kernel try block of the guard's own: a signal that finds the work in none
// of the kernel's lands here. All state lives in `guard`, outside this frame, so that nothing is
// left indeterminate by the jump.
void RunInTryBlock(Guard& guard, const std::function<void()>& work, ThreadCpuTimer& timer, double cpuSeconds) {
  Standard_ErrorHandler tryBlock;
  if (setjmp(tryBlock.Label()) != 0) {
    t_guard = guard.outer;
    // Taken here: the try block passes nothing on when it is destroyed.
    tryBlock.Catches(STANDARD_TYPE(Standard_Failure));
    return;
  }
  t_guard = &guard;
  timer.Start(cpuSeconds);
  try {
    work();
  } catch (const WorkEnded&) {
  } catch (...) {
    guard.thrown = std::current_exception();
  }
  t_guard = guard.outer;
}

}  // namespace

void RunUntimed(const std::function<void()>& work) {
  sigset_t timerOnly;
  sigemptyset(&timerOnly);
  sigaddset(&timerOnly, kTimerSignal);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &timerOnly, &previous);
  try {
    work();
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

GuardEnd RunGuarded(const std::function<void()>& work, double cpuSeconds, int& signal) {
  signal = 0;
  Guard guard;
  guard.outer = t_guard;
  AlternateStack stack;
  Install();
  {
    ThreadCpuTimer timer;
    RunInTryBlock(guard, work, timer, cpuSeconds);
  }
  Uninstall();
  for (int jump = 0; jump < guard.jumps; ++jump) guard.ending->DecrementRefCounter();
  const int ended = guard.signal;
  if (ended == 0) {
    if (guard.thrown) std::rethrow_exception(guard.thrown);
    return GuardEnd::Done;
  }
  if (ended == kTimerSignal) return GuardEnd::OutOfTime;
  signal = ended;
  return GuardEnd::Crashed;
}

}  // namespace VEK_System
