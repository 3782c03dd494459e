// Running vekgeom as a user does, from tests.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vek_test {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files and folders that tests made, removed with what they hold when the test process ends.
class MadeFiles {
 public:
  static void Add(const std::string& path) { Instance().paths_.push_back(path); }
  ~MadeFiles() {
    std::error_code ignored;
    for (const std::string& path : paths_) std::filesystem::remove_all(path, ignored);
  }

 private:
  static MadeFiles& Instance() {
    static MadeFiles files;
    return files;
  }
  std::vector<std::string> paths_;
};

// Files of this process only: the test runner may run several test processes at once. The
// file, if a test makes it, goes when the process ends.
inline std::string TempPath(const std::string& name) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
  MadeFiles::Add(path);
  return path;
}

// Runs `vekgeom ARGUMENTS`, with the `environment` settings ("NAME=VALUE ...") added, and collects
// its exit code and both outputs.
inline Outcome RunVekgeom(const std::string& arguments, const std::string& environment = "") {
  const std::string base = TempPath("vekgeom_run");
  const std::string command =
      environment + " " + VEKGEOM_PATH + " " + arguments + " >" + base + ".out 2>" + base + ".err";
  Outcome outcome;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.out = ReadAll(base + ".out");
  outcome.err = ReadAll(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return outcome;
}

// Runs `vekgeom ARGUMENTS` with stderr on a terminal (a pseudo-terminal that this process reads)
// and stdout into a file: `err` is what the terminal showed.
inline Outcome RunVekgeomOnTerminal(const std::string& arguments) {
  const std::string out = TempPath("vekgeom_terminal.out");
  const std::string command = std::string(VEKGEOM_PATH) + " " + arguments + " >" + out + " </dev/null";
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome outcome;
  if (child < 0) return outcome;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
    outcome.err.append(buffer, static_cast<std::size_t>(n));
  close(terminal);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.out = ReadAll(out);
  std::remove(out.c_str());
  return outcome;
}

// A failure as users see it: exit code 1 (2 for a wrong use of the command line), nothing on stdout,
// one "vekgeom: " line on stderr.
inline void ExpectOneLineError(const Outcome& outcome, const std::string& what, int exitCode = 1) {
  EXPECT_EQ(outcome.exitCode, exitCode) << what;
  EXPECT_TRUE(outcome.out.empty()) << what;
  EXPECT_EQ(outcome.err.rfind("vekgeom: ", 0), 0u) << what << ": " << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << what << ": " << outcome.err;
}

// Each `vekgeom COMMAND ARGUMENTS` fails with one line and `exitCode`, and leaves no file at `out`.
inline void ExpectFailuresWriteNothing(const std::string& command, const std::vector<std::string>& cases,
                                       const std::string& out, int exitCode = 1) {
  for (const std::string& arguments : cases) {
    ExpectOneLineError(RunVekgeom(command + " " + arguments), arguments, exitCode);
    EXPECT_FALSE(std::ifstream(out).good()) << arguments;
  }
}

// The database file of `vekgeom demo`, made once per test process and removed at its end; empty
// when the demo fails.
inline std::string DemoDatabase() {
  struct File {
    std::string path;
    ~File() {
      if (!path.empty()) std::remove(path.c_str());
    }
  };
  static const File file{[] {
    const std::string path = TempPath("demo_records.vekdb");
    const Outcome demo = RunVekgeom("demo --out " + path);
    EXPECT_EQ(demo.exitCode, 0) << demo.err;
    return demo.exitCode == 0 ? path : std::string();
  }()};
  return file.path;
}

inline std::string WriteFile(const std::string& name, const std::string& content) {
  const std::string path = TempPath(name);
  std::ofstream(path) << content;
  return path;
}

}  // namespace vek_test
