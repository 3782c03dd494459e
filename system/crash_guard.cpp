#include "system/crash_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>

namespace VEK_System {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct sigaction previousActions[kSignalCount];
thread_local sigjmp_buf* activeGuard = nullptr;

int SignalSlot(int signal) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == signal) return i;
  return -1;
}

void OnCrash(int signal, siginfo_t* info, void* context) {
  if (activeGuard != nullptr) siglongjmp(*activeGuard, signal);
  // Not ours: hand the signal to whoever handled it before, or let it end the process.
  const int slot = SignalSlot(signal);
  const struct sigaction& previous = previousActions[slot < 0 ? 0 : slot];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  } else {
    ::signal(signal, SIG_DFL);
    raise(signal);
  }
}

void InstallHandlers() {
  struct sigaction action = {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previousActions[i]);
}

// A stack overflow can only be caught on a stack of its own, one per thread.
// The stack is never freed: a signal may still arrive on it while the thread ends.
void EnsureAlternateStack() {
  thread_local bool checked = false;
  if (checked) return;
  checked = true;
  stack_t current = {};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;  // the thread has one
  constexpr std::size_t kSize = 1 << 16;
  stack_t alternate = {};
  alternate.ss_sp = std::malloc(kSize);
  alternate.ss_size = kSize;
  if (alternate.ss_sp != nullptr) sigaltstack(&alternate, nullptr);
}

}  // namespace

bool RunCatchingCrashes(const std::function<void()>& operation) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  EnsureAlternateStack();

  sigjmp_buf guard;
  sigjmp_buf* const outer = activeGuard;
  if (sigsetjmp(guard, 1) != 0) {
    activeGuard = outer;
    return false;
  }
  activeGuard = &guard;
  try {
    operation();
  } catch (...) {
    activeGuard = outer;
    throw;
  }
  activeGuard = outer;
  return true;
}

}  // namespace VEK_System
