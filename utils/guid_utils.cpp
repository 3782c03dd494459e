// GUIDs: random creation with libuuid, text form in both directions.
#include <cwctype>
#include <string>

#include <uuid/uuid.h>

#include "vek/utils.h"

namespace guid_utils {

namespace {

// Makes random GUIDs with libuuid and converts GUIDs to and from text. Parsing runs from
// BuildGUIDFromString through ReadHex to HexValue, whose -1 for a non-hex character travels back
// up and ends as null_guid(), so malformed text and the null GUID's own text give the same result.
// ToString writes uppercase without braces, a form the parser reads back to the same value.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false when any is not hex.
bool ReadHex(const std::wstring& text, std::size_t pos, int digits, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(text[pos + static_cast<std::size_t>(i)]);
    if (v < 0) return false;
    // Each digit shifts in four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
    value = (value << 4) | static_cast<std::uint64_t>(v);
  }
  return true;
}

}  // namespace

GUID CreateUUID() {
  uuid_t raw;
  uuid_generate_random(raw);
  // uuid_t is big-endian text order; the GUID structure keeps its first three fields as integers.
  GUID id;
  // Widening to 32 bits comes first, since a byte of 0x80 or more shifted by 24 would overflow a
  // signed int.
  id.Data1 = (std::uint32_t{raw[0]} << 24) | (std::uint32_t{raw[1]} << 16) | (std::uint32_t{raw[2]} << 8) | raw[3];
  id.Data2 = static_cast<std::uint16_t>((raw[4] << 8) | raw[5]);
  id.Data3 = static_cast<std::uint16_t>((raw[6] << 8) | raw[7]);
  for (int i = 0; i < 8; ++i) id.Data4[i] = raw[8 + i];
  return id;
}

GUID BuildGUIDFromString(const wchar_t* text) {
  if (text == nullptr) return null_guid();
  std::wstring s(text);
  if (s.size() == 38 && s.front() == L'{' && s.back() == L'}') s = s.substr(1, 36);
  // The length test must come first: it keeps these indexes and the later ReadHex positions inside
  // the string.
  if (s.size() != 36 || s[8] != L'-' || s[13] != L'-' || s[18] != L'-' || s[23] != L'-') return null_guid();
  GUID id;
  std::uint64_t v = 0;
  if (!ReadHex(s, 0, 8, v)) return null_guid();
  id.Data1 = static_cast<std::uint32_t>(v);
  if (!ReadHex(s, 9, 4, v)) return null_guid();
  id.Data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(s, 14, 4, v)) return null_guid();
  id.Data3 = static_cast<std::uint16_t>(v);
  // Offsets of the last eight bytes' digit pairs, stepping over the hyphens at 18 and 23.
  static const std::size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(s, kByteAt[i], 2, v)) return null_guid();
    id.Data4[i] = static_cast<std::uint8_t>(v);
  }
  return id;
}

std::wstring ToString(const GUID& id) {
  wchar_t buffer[40];
  // Zero padding fixes the width at 36 characters, which with the terminator fit the buffer.
  std::swprintf(buffer, 40, L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(id.Data1),
                static_cast<unsigned>(id.Data2), static_cast<unsigned>(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return buffer;
}

}  // namespace guid_utils
