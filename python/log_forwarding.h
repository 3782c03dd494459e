// The library's log lines in Python's logging.
#pragma once

#include <pybind11/pybind11.h>

namespace vekpy {

// Sends the library's log lines to the logger "vekgeom" (failures as ERROR, diagnostics as DEBUG)
// until the interpreter exits.
void ForwardLibraryLog();

}  // namespace vekpy
