/// \file
/// The utility module: wide strings, GUID helpers and the log.
#pragma once

#include <cstdarg>
#include <string>

#include <boost/function.hpp>

#include "vek/guid.h"
#include "vek/platform.h"

/// Marks what the utility module (vek_utils) exports to hosts.
#define VEK_UTILS_API VEK_EXPORT

/// A wide string with printf-style formatting. Formats are written for the
/// platform the interfaces come from: `%s` takes a wide string and an `l`
/// on an integer conversion (`%ld`) means the 32-bit vek_long.
class VEK_UTILS_API CVEKString {
 public:
  CVEKString() = default;
  /// A copy of the text.
  CVEKString(const wchar_t* text);  // NOLINT(google-explicit-constructor): used like a string literal
  /// A copy of the text.
  CVEKString(const std::wstring& text);  // NOLINT(google-explicit-constructor)

  /// Replaces the content with the formatted text; returns it.
  const CVEKString& Format(const wchar_t* format, ...);
  /// Format with the arguments as a va_list.
  const CVEKString& FormatV(const wchar_t* format, va_list args);

  /// Appends the other string.
  CVEKString& operator+=(const CVEKString& other);
  /// Appends the text.
  CVEKString& operator+=(const wchar_t* text);

  /// The text, valid while the string is unchanged.
  operator const wchar_t*() const { return text_.c_str(); }  // NOLINT(google-explicit-constructor)
  /// The text.
  const std::wstring& str() const { return text_; }
  /// Whether the string is empty.
  bool IsEmpty() const { return text_.empty(); }

 private:
  std::wstring text_;
};

namespace guid_utils {

/// A new random (version 4) GUID.
VEK_UTILS_API GUID CreateUUID();

/// Parses "2C26C088-2466-4bfb-8E7D-DD7BAB0F7BE3", with or without braces, in
/// any letter case; anything else gives the null GUID.
VEK_UTILS_API GUID BuildGUIDFromString(const wchar_t* text);

/// The upper-case text form without braces.
VEK_UTILS_API std::wstring ToString(const GUID& id);

}  // namespace guid_utils

/// UTF-8 forms of wide text (a wchar_t holds one code point here). Bytes that are not UTF-8 (a
/// file name on Linux may hold any) become U+DC80 + byte and turn back into the same byte, so a
/// file name survives the way through wide text unchanged.
VEK_UTILS_API std::string VEKWideToUtf8(const std::wstring& text);
/// Wide text from UTF-8 (see VEKWideToUtf8).
VEK_UTILS_API std::wstring VEKUtf8ToWide(const std::string& text);

/// Log severities.
enum eVEKWrite2LogErrorCodes : int {
  eVEKLogDiagnostic = 1,  ///< tessellation diagnostics
  eVEKLogError = 2,       ///< failures of file operations and of the enumeration
};

/// Writes a log line. `caller` is the address of a function of the module
/// that writes, which tells the log where the line comes from.
VEK_UTILS_API void VEKWrite2Log_LPCaller(eVEKWrite2LogErrorCodes severity, const wchar_t* text, const void* caller);

/// Where log lines go. The default sink writes lines of at least the minimum
/// severity (2 unless changed) to stderr as UTF-8.
using VEKLogSink = boost::function<void(eVEKWrite2LogErrorCodes, const wchar_t*, const void*)>;
/// Installs a sink; an empty function restores the default sink. Returns the previous sink.
VEK_UTILS_API VEKLogSink VEKSetLogSink(const VEKLogSink& sink);
/// The least severity that the default sink writes.
VEK_UTILS_API void VEKSetLogMinimumSeverity(int severity);
