// The words for the library's result codes and thrown error codes, used wherever a code is
// shown to a person (the command line's messages, the Python module's exceptions, the log).
#pragma once

#include "vek/object_model.h"

namespace vek {

inline const char* ResultText(vek_long code) {
  switch (code) {
    case VEK_OK:
      return "success";
    case VEK_NO_INTERFACE:
      return "no such interface";
    case VEK_NOT_AVAILABLE:
      return "not available (missing file or data)";
    case VEK_NO_STORAGE:
      return "no storage";
    case VEK_INVALID_ARGUMENT:  // also eVEKStreamNotGood
      return "invalid or malformed input";
    case VEK_NO_GEOMETRY:
      return "no geometry record";
    case eVEKVersionTooNew:
      return "written by a newer version";
    default:
      return "unknown result";
  }
}

}  // namespace vek
