// Running vekgeom as a user does, from tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// Files that tests made, removed when the test process ends.
class MadeFiles {
 public:
  static void Add(const std::string& path) { Instance().paths_.push_back(path); }
  ~MadeFiles() {
    for (const std::string& path : paths_) std::remove(path.c_str());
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

// Runs `vekgeom ARGUMENTS` and collects its exit code and both outputs.
inline Outcome RunVekgeom(const std::string& arguments) {
  const std::string base = TempPath("vekgeom_run");
  const std::string command = std::string(VEKGEOM_PATH) + " " + arguments + " >" + base + ".out 2>" + base + ".err";
  Outcome outcome;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.out = ReadAll(base + ".out");
  outcome.err = ReadAll(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return outcome;
}

inline std::string WriteFile(const std::string& name, const std::string& content) {
  const std::string path = TempPath(name);
  std::ofstream(path) << content;
  return path;
}

}  // namespace vek_test
