// Loading the kernel's builder module (see system/kernel_builders.h).
#include "system/kernel_builders.h"

#include <atomic>
#include <mutex>
#include <string>

#include <Standard_Failure.hxx>

#include "system/sibling_module.h"
#include "system/signal_guard.h"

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
  const KernelBuilders* builders = nullptr;
  std::string error;
  // A guarded read's CPU timer must not end the work inside the load, which holds the loader's lock
  // and this one: it ends it after them.
  RunUntimed([&] {
    std::lock_guard<std::mutex> lock(g_loading);
    builders = g_builders.load();
    if (builders != nullptr) return;
    builders = Load(error);
    if (builders != nullptr) g_builders.store(builders);
  });
  if (builders == nullptr) throw Standard_Failure(error.c_str());
  return *builders;
}

}  // namespace VEK_System
