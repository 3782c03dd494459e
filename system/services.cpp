// The system module's entry: which kernel services the module sees.
#include "object_model/boost_names.h"
#include "system/occt_services.h"
#include "vek/kernel.h"

namespace VEK_System {

namespace {

// `overridden` is kept apart from `installed` so that an installed null pointer counts too:
// callers then get null, not the kernel's services.
struct ServiceSlot {
  bool overridden = false;
  shared_ptr<IVEKProductDependentFunctions> installed;
};

ServiceSlot& Slot() {
  static ServiceSlot slot;
  return slot;
}

}  // namespace

shared_ptr<IVEKProductDependentFunctions> GetProductDependentFunctionsInterface() {
  if (Slot().overridden) return Slot().installed;
  // Made on the first call that finds no override and kept from then on, so installing and
  // restoring never rebuild it.
  static const shared_ptr<IVEKProductDependentFunctions> kernel = CreateOcctServices();
  return kernel;
}

void InstallProductDependentFunctions(const shared_ptr<IVEKProductDependentFunctions>& services) {
  Slot().overridden = true;
  Slot().installed = services;
}

void RestoreDefaultProductDependentFunctions() {
  Slot().overridden = false;
  Slot().installed.reset();
}

}  // namespace VEK_System
