// Modules that lie beside this library (in the build tree and once installed): loaded by file name,
// each once, for an entry point of theirs.
#pragma once

#include <string>

namespace VEK_System {

// Loads the module `fileName` from this library's folder and finds its `entry`. Null, with a
// one-line `error` that calls the module `what`, when either fails. Not thread-safe: callers load
// under a lock of their own and keep the entry.
void* LoadSiblingModule(const char* fileName, const char* entry, const std::string& what, std::string& error);

}  // namespace VEK_System
