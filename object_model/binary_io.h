// Little-endian fields of the module's byte records and files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include "vek/guid.h"
#include "vek/object_model.h"

namespace vek {
namespace binary {

template <class T>
void WriteLE(std::ostream& out, T value) {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  std::reverse(bytes, bytes + sizeof(T));
#endif
  out.write(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Reads a value; false when the stream ended before it.
template <class T>
bool TryReadLE(std::istream& in, T& value) {
  unsigned char bytes[sizeof(T)];
  in.read(reinterpret_cast<char*>(bytes), sizeof(T));
  if (in.gcount() != static_cast<std::streamsize>(sizeof(T))) return false;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  std::reverse(bytes, bytes + sizeof(T));
#endif
  std::memcpy(&value, bytes, sizeof(T));
  return true;
}

// Reads a value or throws eVEKErrorCode 11 when the stream ends before it.
template <class T>
T ReadLE(std::istream& in) {
  T value;
  if (!TryReadLE(in, value)) throw eVEKStreamNotGood;
  return value;
}

// A GUID is its 16 bytes with Data1, Data2 and Data3 little-endian.
inline void WriteGuid(std::ostream& out, const GUID& id) {
  WriteLE(out, id.Data1);
  WriteLE(out, id.Data2);
  WriteLE(out, id.Data3);
  out.write(reinterpret_cast<const char*>(id.Data4), sizeof(id.Data4));
}

inline bool TryReadGuid(std::istream& in, GUID& id) {
  if (!TryReadLE(in, id.Data1) || !TryReadLE(in, id.Data2) || !TryReadLE(in, id.Data3)) return false;
  in.read(reinterpret_cast<char*>(id.Data4), sizeof(id.Data4));
  return in.gcount() == static_cast<std::streamsize>(sizeof(id.Data4));
}

inline GUID ReadGuid(std::istream& in) {
  GUID id;
  if (!TryReadGuid(in, id)) throw eVEKStreamNotGood;
  return id;
}

// Arrays of floats as little-endian bytes.
inline void FloatsToBytes(const float* values, std::size_t count, char* bytes) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(bytes, values, count * sizeof(float));
#else
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char b[4];
    std::memcpy(b, values + i, 4);
    for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<char>(b[3 - k]);
  }
#endif
}

inline void BytesToFloats(const char* bytes, std::size_t count, float* values) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(values, bytes, count * sizeof(float));
#else
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(bytes[4 * i + 3 - k]);
    std::memcpy(values + i, b, 4);
  }
#endif
}

// Bytes between the read position and the end, or -1 when the stream cannot tell.
inline std::streamoff RemainingBytes(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(here);
  if (end == std::streampos(-1) || !in) {
    in.clear();
    in.seekg(here);
    return -1;
  }
  return end - here;
}

}  // namespace binary
}  // namespace vek
