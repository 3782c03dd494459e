// Loading the kernel's builder module (see system/kernel_builders.h).
#include "system/kernel_builders.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include <Standard_Failure.hxx>

namespace VEK_System {

namespace {

std::mutex g_loading;
std::atomic<const KernelBuilders*> g_builders{nullptr};

// The folder of this library: the module lies beside it, in the build tree and once installed.
std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&Builders), &info) == 0 || info.dli_fname == nullptr) return ".";
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

const KernelBuilders* Load(std::string& error) {
  const std::string module = LibraryFolder() + "/" + VEK_KERNEL_BUILDERS_MODULE;
  void* const handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* const why = ::dlerror();
    error = "the kernel's builder module cannot be loaded (" + std::string(why != nullptr ? why : module) + ")";
    return nullptr;
  }
  const auto entry = reinterpret_cast<KernelBuildersEntry>(::dlsym(handle, kKernelBuildersEntry));
  if (entry == nullptr) {
    error = "the kernel's builder module " + module + " has no entry point " + kKernelBuildersEntry;
    return nullptr;
  }
  return entry();
}

}  // namespace

const KernelBuilders& Builders() {
  if (const KernelBuilders* const loaded = g_builders.load()) return *loaded;
  std::lock_guard<std::mutex> lock(g_loading);
  if (const KernelBuilders* const loaded = g_builders.load()) return *loaded;
  std::string error;
  const KernelBuilders* const builders = Load(error);
  if (builders == nullptr) throw Standard_Failure(error.c_str());
  g_builders.store(builders);
  return *builders;
}

}  // namespace VEK_System
