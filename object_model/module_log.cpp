#include "object_model/module_log.h"

namespace vek {

void LogMessage(eVEKWrite2LogErrorCodes severity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  CVEKString text;
  text.FormatV(format, args);
  va_end(args);
  // The caller is identified by an address inside this module.
  static const char kModuleMarker = 0;
  VEKWrite2Log_LPCaller(severity, text, &kModuleMarker);
}

}  // namespace vek
