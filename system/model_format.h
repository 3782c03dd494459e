// The model file formats of the host helpers, told by a file's extension.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace VEK_System {

enum class ModelFormat { kStep, kBrep, kUnknown };

// STEP for .step and .stp, BREP for .brep and .brp, in any case.
inline ModelFormat FormatOfPath(const std::string& utf8Path) {
  std::string extension = std::filesystem::path(utf8Path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".step" || extension == ".stp") return ModelFormat::kStep;
  if (extension == ".brep" || extension == ".brp") return ModelFormat::kBrep;
  return ModelFormat::kUnknown;
}

}  // namespace VEK_System
