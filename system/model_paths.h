// File-name helpers of the model readers and writers.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace VEK_System {

// The extension of a path in lower case, with its dot ("" when there is none).
inline std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

inline bool IsBrepExtension(const std::string& extension) { return extension == ".brep" || extension == ".brp"; }
inline bool IsStepExtension(const std::string& extension) { return extension == ".step" || extension == ".stp"; }

}  // namespace VEK_System
