#include "tools/png_file.h"

#include <png.h>

#include <cstring>

namespace vekgeom {

bool EncodePng(const Picture& picture, std::vector<unsigned char>& bytes, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != 3u * static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    error = "the picture is empty";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // A negative stride starts at the last row of the buffer: the picture's top row.
  const png_int_32 stride = -3 * picture.width;
  // The first call measures, the second encodes.
  png_alloc_size_t size = 0;
  bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), stride, nullptr) != 0;
  if (encoded) {
    bytes.resize(size);
    encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), stride, nullptr) != 0;
    bytes.resize(size);
  }
  if (!encoded) {
    error = image.message[0] != '\0' ? image.message : "libpng could not encode it";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace vekgeom
