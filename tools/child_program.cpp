/*
 * Starts programs with fork and exec, reaps them, and collects their output through temporary
 * files without names. StartChild returns once the child has either become its program or reported
 * through a pipe why it could not. A started child must then be reaped with ReapChild, which can
 * wait or just look. RunProgram joins the pieces for short programs: two output files, a start,
 * polling up to a deadline, then reading the files back.
 */
#include "tools/child_program.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vekgeom {

namespace {

constexpr std::size_t kProgramOutputBytes = 1u << 20;
// The parent learns of a failed start from the record in the pipe, not from this status, which
// StartChild reaps and drops.
constexpr int kExitNotStarted = 127;

// An empty TMPDIR counts as unset.
std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// Why a child did not become its program, sent through a pipe that its exec closes.
struct StartFailure {
  int stage;  // kCannotEnter or kCannotRun
  int error;  // errno
};
constexpr int kCannotEnter = 1;
constexpr int kCannotRun = 2;

[[noreturn]] void FailStart(int report, int stage) {
  // errno is copied first, before another call can change it. The record is far smaller than a
  // pipe's atomic write limit, so the parent reads it whole or not at all.
  const StartFailure failure{stage, errno};
  (void)!::write(report, &failure, sizeof failure);
  ::_exit(kExitNotStarted);
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void BecomeProgram(char* const* argv, const char* folder, int out, int err, pid_t parent, int report) {
  // Dies with vekgeom; a vekgeom that died before this was set has left the child to another parent.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kExitNotStarted);
  // Blocked and ignored signals pass through exec, so both are put back to their defaults, or the
  // program would inherit vekgeom's.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  // The copies made by dup2 do not close on exec, so files from UnnamedFile reach the program as
  // descriptors 1 and 2 though they were opened with O_CLOEXEC.
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) FailStart(report, kCannotRun);
  ::dup2(null, STDIN_FILENO);
  ::dup2(out >= 0 ? out : null, STDOUT_FILENO);
  ::dup2(err >= 0 ? err : null, STDERR_FILENO);
  // Since the folder is entered before the exec, a relative program path with a slash is looked up
  // from `folder`.
  if (folder[0] != '\0' && ::chdir(folder) != 0) FailStart(report, kCannotEnter);
  ::execvp(argv[0], argv);
  FailStart(report, kCannotRun);
}

}  // namespace

// On Linux the death signal set in the child follows the thread that forked, so the thread calling
// this has to outlive the child.
pid_t StartChild(const std::vector<std::string>& arguments, const std::string& folder, int out, int err,
                 std::string& error) {
  if (arguments.empty()) {
    error = "no program to run";
    return -1;
  }
  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  // Closing on exec is what signals success: were the write end to stay open in the program, the
  // read below would wait until the program ended.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    BecomeProgram(argv.data(), folder.c_str(), out, err, parent, report[1]);
  }
  // Saved before close() can change errno. The parent's own write end must be closed too, or its
  // read would never see the end of the pipe.
  const int forkError = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    error = std::string("cannot start a process: ") + std::strerror(forkError);
    return -1;
  }
  // Nothing arrives once the program runs: its exec closed the pipe.
  StartFailure failure{0, 0};
  ssize_t got;
  do {
    got = ::read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // An empty read means that the exec worked, or that the child was killed before it; in that case
  // ReapChild tells how it ended.
  if (got != static_cast<ssize_t>(sizeof failure)) return child;
  ChildExit ended;
  // The failed child has exited or is about to; reaping it leaves no zombie.
  ReapChild(child, true, ended);
  error = failure.stage == kCannotEnter ? "cannot enter '" + folder + "': " + std::strerror(failure.error)
                                        : "cannot run '" + arguments[0] + "': " + std::strerror(failure.error);
  return -1;
}

// A program that returns 3 gives exited true, code 3, signal 0; one ended by SIGKILL gives exited
// false, code 0 and that signal. `exit` is left untouched while the child runs.
bool ReapChild(pid_t pid, bool block, ChildExit& exit) {
  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = ::wait4(pid, &status, block ? 0 : WNOHANG, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) {
    // Not ended yet; or reaped elsewhere, which this program never does: taken as a kill.
    if (waited == 0) return false;
    // Reporting an end here lets a polling loop such as RunProgram's finish.
    exit = ChildExit();
    exit.signal = SIGKILL;
    return true;
  }
  exit.exited = WIFEXITED(status);
  exit.code = exit.exited ? WEXITSTATUS(status) : 0;
  exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  exit.usage = usage;
  return true;
}

int UnnamedFile(std::string& error) {
  const std::string folder = TempFolder();
  // Not every file system supports O_TMPFILE; where it fails, a named file is made and unlinked at
  // once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/vekgeom-XXXXXX";
  fd = ::mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) {
    error = "cannot make a temporary file in '" + folder + "': " + std::strerror(errno);
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

std::string ReadFromStart(int fd, std::size_t maxBytes, bool& whole) {
  std::string text;
  whole = true;
  char chunk[65536];
  for (off_t at = 0;;) {
    // The child wrote through the same open file, which left the shared offset at the end of its
    // output; pread takes its own position and ignores that offset.
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += got;
    // `text` never grows past maxBytes, so this cannot wrap. With maxBytes 100000 and a file of
    // 150000 bytes, the first chunk adds 65536, the second finds room for 34464, and `whole` turns
    // false. A file of exactly maxBytes stays whole.
    const std::size_t room = maxBytes - text.size();
    text.append(chunk, std::min(room, static_cast<std::size_t>(got)));
    if (static_cast<std::size_t>(got) > room) {
      whole = false;
      break;
    }
  }
  return text;
}

// Output goes to files and not pipes, so a talkative program cannot block on a full pipe while
// this loop only polls.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder, double seconds) {
  ProgramRun run;
  // Each step runs only if the one before it worked, so run.error keeps the first failure.
  const int out = UnnamedFile(run.error);
  const int err = out >= 0 ? UnnamedFile(run.error) : -1;
  const pid_t child = err >= 0 ? StartChild(arguments, folder, out, err, run.error) : -1;
  if (child > 0) {
    run.started = true;
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    ChildExit exit;
    bool late = false;
    while (!ReapChild(child, false, exit)) {
      // The kill is sent once; the loop then goes on until the child is reaped.
      if (!late && Clock::now() > deadline) {
        late = true;
        ::kill(child, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once the deadline has passed, the run does not count as exited, even if the program returned
    // just before the kill; exitCode then still holds its status.
    run.exited = exit.exited && !late;
    run.exitCode = exit.exited ? exit.code : -1;
    bool whole = true;
    run.out = ReadFromStart(out, kProgramOutputBytes, whole);
    run.err = ReadFromStart(err, kProgramOutputBytes, whole);
  }
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  return run;
}

}  // namespace vekgeom
