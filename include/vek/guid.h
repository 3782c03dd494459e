// The 16-byte GUID structure, its byte-wise order and the GUID set.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes without padding");

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

namespace guid_utils {

// Orders GUIDs by their bytes as they lie in memory (as memcmp does), so the
// low byte of Data1 decides first on a little-endian machine.
struct compare {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

inline const GUID& null_guid() {
  static const GUID zero = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  return zero;
}

inline bool is_null(const GUID& id) { return id == null_guid(); }

}  // namespace guid_utils

// An ordered set of body identities.
class set_guid : public std::set<GUID, guid_utils::compare> {
 public:
  using std::set<GUID, guid_utils::compare>::set;
  virtual ~set_guid() = default;
};
