/*
 * Finds the folder this library was loaded from by asking the dynamic linker about an address
 * inside it, then opens a module there and looks up one of its symbols.
 */
#include "system/sibling_module.h"

#include <dlfcn.h>

namespace VEK_System {

namespace {

std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&LoadSiblingModule), &info) == 0 || info.dli_fname == nullptr) return ".";
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

void* LoadSiblingModule(const char* fileName, const char* entry, const std::string& what, std::string& error) {
  const std::string module = LibraryFolder() + "/" + fileName;
  // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, not at a later
  // call.
  void* const handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* const why = ::dlerror();
    error = what + " cannot be loaded (" + std::string(why != nullptr ? why : module) + ")";
    return nullptr;
  }
  void* const symbol = ::dlsym(handle, entry);
  if (symbol == nullptr) error = what + " " + module + " has no entry point " + entry;
  return symbol;
}

}  // namespace VEK_System
