// Log lines of this module, tagged with the address of a function of the module.
#pragma once

#include <cstdarg>

#include "vek/utils.h"

namespace vek {

// Formats a wide printf-style message and writes it to the log.
void LogMessage(eVEKWrite2LogErrorCodes severity, const wchar_t* format, ...);

}  // namespace vek
