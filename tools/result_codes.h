// Names of the library's result codes for messages.
#pragma once

#include "object_model/result_text.h"

namespace vekgeom {

inline const char* ResultName(int code) { return vek::ResultText(code); }

}  // namespace vekgeom
