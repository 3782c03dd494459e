#include "files/name_guard.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vek {
namespace platform {

namespace {

// The watcher: only calls that are safe after a fork of a threaded process.
[[noreturn]] void Watch(int readEnd, const char* path) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
  // Hold nothing of the host's open: its pipes, sockets and locks are not ours to keep.
  if (readEnd > 0) ::close_range(0, static_cast<unsigned>(readEnd) - 1, 0);
  ::close_range(static_cast<unsigned>(readEnd) + 1, ~0U, 0);
  char byte = 0;
  ssize_t n;
  while ((n = ::read(readEnd, &byte, 1)) < 0 && errno == EINTR) {
  }
  if (n == 0) ::unlink(path);  // the process ended without releasing the name
  ::_exit(0);
}

}  // namespace

NameGuard::~NameGuard() { Release(); }

bool NameGuard::Arm(const std::string& path) {
  Release();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  // Copied before the fork: the watcher may not allocate.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  const pid_t pid = ::fork();
  if (pid == 0) Watch(ends[0], name.data());
  ::close(ends[0]);
  if (pid < 0) {
    ::close(ends[1]);
    return false;
  }
  watcher_ = pid;
  pipe_ = ends[1];
  return true;
}

void NameGuard::Release() {
  if (watcher_ < 0) return;
  const char done = 1;
  while (::write(pipe_, &done, 1) < 0 && errno == EINTR) {
  }
  ::close(pipe_);
  while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
  }
  watcher_ = -1;
  pipe_ = -1;
}

}  // namespace platform
}  // namespace vek
