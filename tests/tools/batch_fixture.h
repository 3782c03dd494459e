// Models and folders for the tests of vekgeom batch: every file is made by the test, in a folder of
// its own that goes with everything in it when the test ends.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace vek_test {

class TestFolder {
 public:
  TestFolder() {
    std::string pattern = testing::TempDir() + "vek-batch-XXXXXX";
    path_ = ::mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
    EXPECT_FALSE(path_.empty());
  }
  ~TestFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A model of `boxes` boxes in a row, each overlapping the next, and a cylinder apart from them; the
// boxes' size `size` makes models that differ. STEP or BREP by the file's name.
inline void WriteBoxesModel(const std::string& path, int boxes, double size) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  for (int i = 0; i < boxes; ++i) bodies.push_back(RealBox({1.5 * i, 0, 0}, {1.5 * i + size, size, size}));
  bodies.push_back(RealCylinder({-10, 0, 0}, {0, 0, 1}, 1, 2));
  std::string error;
  ASSERT_EQ(VEK_OK, VEK_System::SaveModel(path, bodies, error)) << error;
}

// A STEP model that lost a point of its first solid, whose reader then gives no body for that part.
inline void WriteLostPartModel(const std::string& path) {
  const std::string whole = path + ".whole.step";
  WriteBoxesModel(whole, 2, 2.0);
  const std::string text = ReadAll(whole);
  std::remove(whole.c_str());
  std::ofstream(path) << std::regex_replace(text, std::regex("\n#\\d+ = VERTEX_POINT\\([^;]*;"), "",
                                            std::regex_constants::format_first_only);
}

// A model whose enumeration takes far longer than any time limit of these tests (minutes; the
// kernel's Booleans run as fast under the sanitizers): 400 spheres in a grid, each overlapping its
// neighbours. (A pipe would block for ever, but vekgeom refuses inputs that are no regular file.)
inline void MakeStuckModel(const std::string& path) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) bodies.push_back(RealSphere({1.3 * i, 1.3 * j, 0.3 * ((i + j) % 3)}, 1.0));
  std::string error;
  ASSERT_EQ(VEK_OK, VEK_System::SaveModel(path, bodies, error)) << error;
}

// Whether a process runs whose command line names `path`, as a command reading that model does.
inline bool CommandRunsOn(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = ReadAll(entry.path().string() + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(path) != std::string::npos && pid != std::to_string(::getpid())) return true;
  }
  return false;
}

// The rows of a summary by model name.
inline std::map<std::string, nlohmann::json> RowsByName(const nlohmann::json& summary) {
  std::map<std::string, nlohmann::json> rows;
  for (const nlohmann::json& row : summary["models"]) rows[row["name"].get<std::string>()] = row;
  return rows;
}

// A summary without what differs from one run to the next: times, memory, machine and folder.
inline nlohmann::json Comparable(nlohmann::json summary) {
  for (nlohmann::json& row : summary["models"])
    for (const char* key : {"seconds", "peakMemory", "host"}) row.erase(key);
  for (const char* key : {"seconds", "peakMemory"}) summary["totals"].erase(key);
  for (const char* key : {"folder", "ran", "kept", "slurmJob"}) summary.erase(key);
  return summary;
}

}  // namespace vek_test
