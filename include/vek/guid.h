/// \file
/// The 16-byte GUID structure, its byte-wise order and the GUID set.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

/// A 16-byte globally unique identifier, laid out as the Windows structure.
struct GUID {
  std::uint32_t Data1;    ///< first 8 hexadecimal digits
  std::uint16_t Data2;    ///< next 4 digits
  std::uint16_t Data3;    ///< next 4 digits
  std::uint8_t Data4[8];  ///< last 16 digits, in order
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes without padding");

/// Whether two GUIDs hold the same 16 bytes.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
/// Whether two GUIDs differ.
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

namespace guid_utils {

/// Orders GUIDs by their bytes as they lie in memory (as memcmp does), so the
/// low byte of Data1 decides first on a little-endian machine.
struct compare {
  /// Whether `a` comes before `b`.
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

/// The GUID of sixteen zero bytes.
inline const GUID& null_guid() {
  static const GUID zero = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  return zero;
}

/// Whether a GUID is the null GUID.
inline bool is_null(const GUID& id) { return id == null_guid(); }

}  // namespace guid_utils

/// An ordered set of body identities.
class set_guid : public std::set<GUID, guid_utils::compare> {
 public:
  using std::set<GUID, guid_utils::compare>::set;
  virtual ~set_guid() = default;
};
