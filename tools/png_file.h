// PNG files through libpng.
#pragma once

#include <string>
#include <vector>

namespace vekgeom {

// An RGB picture, 3 bytes a pixel, rows from the bottom up as OpenGL reads them.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// False with a one-line `error` when the file cannot be written.
bool WritePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace vekgeom
