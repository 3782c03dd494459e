// CVEKString: wide text with printf-style formatting in the interfaces' dialect.
#include <cwchar>
#include <vector>

#include "vek/utils.h"

namespace {

// Rewrites a format written for a platform with 16-bit wide printf and a
// 32-bit `long` into this platform's dialect: `%s` and `%c` take wide
// arguments (`%ls`, `%lc`), and a single `l` on an integer conversion is
// dropped because the interfaces' `long` is a 32-bit int here.
std::wstring TranslateFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    out += *p;
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out += *p;
      continue;
    }
    // flags, width, precision
    while (*p != L'\0' && std::wcschr(L"-+ #0123456789.*", *p) != nullptr) out += *p++;
    // length modifiers
    std::wstring length;
    while (*p != L'\0' && std::wcschr(L"hlLqjzt", *p) != nullptr) length += *p++;
    if (*p == L'\0') break;
    const wchar_t conversion = *p;
    if ((conversion == L's' || conversion == L'c') && length.empty()) {
      length = L"l";
    } else if (length == L"l" && std::wcschr(L"diouxX", conversion) != nullptr) {
      length.clear();
    }
    out += length;
    out += conversion;
  }
  return out;
}

}  // namespace

CVEKString::CVEKString(const wchar_t* text) : text_(text != nullptr ? text : L"") {}
CVEKString::CVEKString(const std::wstring& text) : text_(text) {}

const CVEKString& CVEKString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

const CVEKString& CVEKString::FormatV(const wchar_t* format, va_list args) {
  text_.clear();
  if (format == nullptr) return *this;
  const std::wstring translated = TranslateFormat(format);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    const int written = std::vswprintf(buffer.data(), buffer.size(), translated.c_str(), copy);
    va_end(copy);
    if (written >= 0 && static_cast<std::size_t>(written) < buffer.size()) {
      text_.assign(buffer.data(), static_cast<std::size_t>(written));
      return *this;
    }
    // vswprintf reports neither the needed size nor a real error apart; stop at a sane bound.
    if (buffer.size() >= (std::size_t{1} << 24)) return *this;
    buffer.resize(buffer.size() * 4);
  }
}

CVEKString& CVEKString::operator+=(const CVEKString& other) {
  text_ += other.text_;
  return *this;
}

CVEKString& CVEKString::operator+=(const wchar_t* text) {
  if (text != nullptr) text_ += text;
  return *this;
}
