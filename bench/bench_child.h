// Measurements in a forked child process, so that each starts from the state this process had
// before it and leaves nothing behind (memory, caches, known kernel bytes).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <type_traits>

namespace vek_bench {

// Runs `work` in a forked child and returns the value it sent back, or `failed` when no child could
// be started or its value did not arrive whole.
template <class T>
T InChild(const std::function<T()>& work, T failed) {
  static_assert(std::is_trivially_copyable<T>::value, "the value travels through a pipe as bytes");
  int ends[2];
  // The child must not inherit unwritten output, or it would write it a second time.
  std::fflush(stdout);
  if (::pipe(ends) != 0) return failed;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const T value = work();
    const bool written = ::write(ends[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    ::_exit(written ? 0 : 1);
  }
  ::close(ends[1]);
  T value = failed;
  if (child > 0) {
    if (::read(ends[0], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) value = failed;
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(ends[0]);
  return value;
}

}  // namespace vek_bench
