// Loading the kernel's builder module (see system/kernel_builders.h).
#include "system/kernel_builders.h"

#include <atomic>
#include <mutex>
#include <string>

#include <Standard_Failure.hxx>

#include "system/sibling_module.h"

namespace VEK_System {

namespace {

std::mutex g_loading;
std::atomic<const KernelBuilders*> g_builders{nullptr};

const KernelBuilders* Load(std::string& error) {
  const auto entry = reinterpret_cast<KernelBuildersEntry>(
      LoadSiblingModule(VEK_KERNEL_BUILDERS_MODULE, kKernelBuildersEntry, "the kernel's builder module", error));
  return entry != nullptr ? entry() : nullptr;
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
