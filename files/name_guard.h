// A file name that must not outlive this process. While a guard is armed, a small watcher process
// (a fork that only waits on a pipe) removes the name as soon as this process ends without having
// released it, whatever way it ends, SIGKILL included. Arming costs one fork of this process and
// one short-lived process; releasing one write and one wait. The watcher ignores the signals of a
// terminal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), so an interrupt that ends this process leaves it
// its cleanup; only a SIGKILL sent to both processes at once defeats it.
#pragma once

#include <string>

#include <sys/types.h>

namespace vek {
namespace platform {

class NameGuard {
 public:
  NameGuard() = default;
  // Releases an armed guard.
  ~NameGuard();
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;

  // Watches `path`, which the caller creates next. False, with nothing watched, when no watcher
  // could be started.
  bool Arm(const std::string& path);
  // The name has gone or taken its final place: the watcher ends without touching it.
  void Release();

 private:
  pid_t watcher_ = -1;
  int pipe_ = -1;  // the write end; its closing without a byte tells the watcher to remove the name
};

}  // namespace platform
}  // namespace vek
