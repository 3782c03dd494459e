// Names of the library's result codes for messages.
#pragma once

namespace vekgeom {

inline const char* ResultName(int code) {
  switch (code) {
    case 0:
      return "success";
    case 2:
      return "no such interface";
    case 3:
      return "not available (missing file or data)";
    case 6:
      return "no storage";
    case 11:
      return "invalid or malformed input";
    case 12:
      return "no geometry record";
    case 19:
      return "written by a newer version";
    default:
      return "unknown result";
  }
}

}  // namespace vekgeom
