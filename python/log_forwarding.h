// The library's log lines in Python's logging.
#pragma once

#include <pybind11/pybind11.h>

namespace vekpy {

// Sends the library's log lines to the logger "vekgeom" (failures as ERROR, diagnostics as DEBUG)
// until the interpreter exits.
void ForwardLibraryLog();

// While one lives, the library's log lines of this thread are dropped: for a call whose failure is
// raised in Python with its cause, which a log line would only repeat.
class QuietLibraryLog {
 public:
  QuietLibraryLog();
  ~QuietLibraryLog();
  QuietLibraryLog(const QuietLibraryLog&) = delete;
  QuietLibraryLog& operator=(const QuietLibraryLog&) = delete;

 private:
  bool wasQuiet_;
};

}  // namespace vekpy
