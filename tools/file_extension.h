// The extension of a file name, which chooses a file's format.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace vekgeom {

// The text after the last dot of the name, in lower case; empty without one.
inline std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return std::string();
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace vekgeom
