#include "object_model/module_log.h"

namespace vek {

void LogMessage(eVEKWrite2LogErrorCodes severity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  CVEKString text;
  text.FormatV(format, args);
  va_end(args);
  // The log tells modules apart by the address of one of their functions.
  VEKWrite2Log_LPCaller(severity, text, reinterpret_cast<const void*>(&LogMessage));
}

}  // namespace vek
