/*
 * Turns raw fuzz input into what the module's calls take: a char array, or a file that exists as
 * long as its InputFile object. It also fetches the kernel factory and sets the kernel's reading
 * limits, which the targets do once, before their first read.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "object_model/boost_names.h"
#include "vek/system_helpers.h"

namespace vek_fuzz {

vek_shared_array<char> ToArray(const std::uint8_t* data, std::size_t size) {
  vek_shared_array<char> array;
  if (size == 0) return array;
  array.resize(size);
  for (std::size_t i = 0; i < size; ++i) array[i] = static_cast<char>(data[i]);
  return array;
}

InputFile::InputFile(const std::uint8_t* data, std::size_t size, const char* extension) {
  const char* directory = std::getenv("TMPDIR");
  // The process id keeps parallel fuzz processes apart; within one process, two live objects with
  // the same extension would share a file.
  path_ = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/vek_fuzz_" +
          std::to_string(::getpid()) + extension;
  // The temporary stream closes when this statement ends, so later readers see everything written.
  std::ofstream(path_, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

InputFile::~InputFile() { std::remove(path_.c_str()); }

shared_ptr<IVEKTopolBodyFactory> KernelFactory() {
  shared_ptr<IVEKTopolBodyFactory> factory;
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  if (services) services->GetTopolBodyFactory(factory);
  return factory;
}

void UseSmallReadingLimits() {
  VEK_System::KernelReadingSettings settings;
  settings.cpuSeconds = 2.0;
  settings.memoryBytes = std::uint64_t{1} << 30;
  VEK_System::SetKernelReading(settings);
}

}  // namespace vek_fuzz
