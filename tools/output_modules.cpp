/*
 * Finds a shared library by the path of the running program, not by the working directory, and
 * returns one of its symbols as an untyped pointer, which the caller must cast to the matching
 * entry type.
 */
#include "tools/output_modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace vekgeom {

void* LoadModuleEntry(const char* what, const char* moduleFile, const char* symbol, std::string& error) {
  std::error_code status;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", status);
  if (status) {
    error = std::string(what) + " cannot be found: " + status.message();
    return nullptr;
  }
  const std::filesystem::path folder = program.parent_path();
  void* handle = nullptr;
  std::filesystem::path module;
  // The file beside the program wins over the installed one when both can be loaded.
  for (const std::filesystem::path& candidate :
       {folder / moduleFile, folder / VEKGEOM_INSTALLED_MODULE_DIR / moduleFile}) {
    module = candidate;
    // RTLD_NOW makes an unresolved symbol fail here, not in a later call.
    handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) {
    error = std::string(what) + " (" + moduleFile + ") cannot be loaded beside " + program.string();
    return nullptr;
  }
  void* entry = ::dlsym(handle, symbol);
  if (entry == nullptr) error = std::string(what) + " " + module.string() + " has no entry point " + symbol;
  return entry;
}

}  // namespace vekgeom
