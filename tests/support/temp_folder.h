// A folder of its own for a test, removed with its files at the end.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "files/platform_files.h"

namespace vek_test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = vek::platform::ToUtf8(vek::platform::TempDirectory()) + "vek-folder-XXXXXX";
    path_ = ::mkdtemp(&pattern[0]);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Utf8File(const std::string& name) const { return path_ + "/" + name; }
  std::wstring File(const std::string& name) const { return vek::platform::FromUtf8(Utf8File(name)); }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace vek_test
