// What the fuzz targets share: input as the module's byte arrays and files, and the
// kernel factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace vek_fuzz {

vek_shared_array<char> ToArray(const std::uint8_t* data, std::size_t size);

// A file of this process that holds the input, named by a path the file calls accept.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size, const char* extension);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

shared_ptr<IVEKTopolBodyFactory> KernelFactory();

// Small limits for the kernel's readers, so that an endless read costs seconds, not minutes.
void UseSmallReadingLimits();

}  // namespace vek_fuzz
