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

// The picture as the bytes of a PNG file; false with a one-line `error` when it cannot be encoded.
bool EncodePng(const Picture& picture, std::vector<unsigned char>& bytes, std::string& error);

}  // namespace vekgeom
