/*
 * Turns kernel shapes into checksummed byte records and back, and remembers which records this
 * process has met. Encoding writes the payload first, then appends header and payload to the
 * caller's buffer and notes the digest of the whole record. Decoding checks the header, length and
 * checksum before the kernel's reader sees a byte. The digests sit in one process-wide set under a
 * mutex; decoding does not consult it, so asking whether a record is known is up to the caller.
 */
#include "system/body_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_set>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>
#include <boost/uuid/detail/sha1.hpp>

#include <zlib.h>
#include <BinTools.hxx>
#include <Standard_Failure.hxx>

namespace VEK_System {

namespace {

constexpr char kMagic[4] = {'V', 'K', 'B', 'R'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 16;

// CRC-32 (the polynomial of zlib, PNG and Ethernet), through zlib's fast implementation.
std::uint32_t Checksum(const char* data, std::size_t size) {
  // zlib's start value, which is also the result for empty data.
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    // zlib takes its length as a uInt, which may be narrower than size_t, so larger data goes in
    // pieces with the running CRC carried along.
    const uInt chunk = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
    data += chunk;
    size -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

// Lowest byte first on any machine: 1 becomes 01 00 00 00.
void PutUint32(std::vector<char>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

std::uint32_t GetUint32(const char* data) {
  std::uint32_t value = 0;
  // Starts from the highest byte, at data[3]. The cast to unsigned char keeps a byte such as 0xFF
  // from being sign-extended over the bytes already read.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

// The 20 bytes of a SHA-1 digest.
std::string DigestOf(const char* data, std::size_t size) {
  boost::uuids::detail::sha1 sha1;
  sha1.process_bytes(data, size);
  unsigned int value[5];
  sha1.get_digest(value);
  std::string digest(sizeof(value), '\0');
  // Copies the words in the machine's own byte order. That is enough for keys compared within this
  // process, but they are not the digest's standard byte sequence.
  std::memcpy(&digest[0], value, sizeof(value));
  return digest;
}

// Bounded: past the bound it starts again, and forgotten records are merely checked again.
constexpr std::size_t kMaxKnownRecords = std::size_t{1} << 20;
// Guards g_known. Digests are computed before it is taken, so hashing a large record does not hold
// up other threads.
std::mutex g_knownMutex;
std::unordered_set<std::string> g_known;

}  // namespace

// The range must be exactly one record, header included, as EncodeShape remembers it; one byte
// more or less gives another digest.
bool IsKnownRecord(const char* data, std::size_t size) {
  if (data == nullptr) return false;
  const std::string digest = DigestOf(data, size);
  std::lock_guard<std::mutex> lock(g_knownMutex);
  return g_known.count(digest) != 0;
}

void RememberRecord(const char* data, std::size_t size) {
  if (data == nullptr) return;
  const std::string digest = DigestOf(data, size);
  std::lock_guard<std::mutex> lock(g_knownMutex);
  // Emptying the whole set keeps the bound without tracking the age of entries.
  if (g_known.size() >= kMaxKnownRecords) g_known.clear();
  g_known.insert(digest);
}

bool EncodeShape(const TopoDS_Shape& shape, std::vector<char>& bytes) {
  if (shape.IsNull()) return false;
  std::string payload;
  try {
    std::ostringstream out(std::ios::out | std::ios::binary);
    BinTools::Write(shape, out, /*theWithTriangles=*/false, /*theWithNormals=*/false, BinTools_FormatVersion_CURRENT);
    if (!out) return false;
    payload = out.str();
  } catch (const Standard_Failure&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  // The header's length field has 32 bits; a longer payload would be recorded with a wrong length.
  if (payload.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  // The buffer may already hold other records. An offset stays valid when the inserts below
  // reallocate it, where a pointer would not.
  const std::size_t start = bytes.size();
  bytes.reserve(bytes.size() + kHeaderSize + payload.size());
  bytes.insert(bytes.end(), kMagic, kMagic + 4);
  PutUint32(bytes, kVersion);
  PutUint32(bytes, static_cast<std::uint32_t>(payload.size()));
  PutUint32(bytes, Checksum(payload.data(), payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  RememberRecord(bytes.data() + start, bytes.size() - start);
  return true;
}

// Accepts bytes after the record, so that records laid end to end can be walked: with a length
// field of 100 in a buffer of 300 bytes it returns 116, where the next one starts.
std::size_t RecordSize(const char* data, std::size_t size) {
  if (data == nullptr || size < kHeaderSize) return 0;
  if (std::memcmp(data, kMagic, 4) != 0 || GetUint32(data + 4) != kVersion) return 0;
  const std::size_t length = GetUint32(data + 8);
  // The subtraction cannot wrap, since a size below the header's was turned away above.
  if (length == 0 || length > size - kHeaderSize) return 0;
  if (GetUint32(data + 12) != Checksum(data + kHeaderSize, length)) return 0;
  return kHeaderSize + length;
}

TopoDS_Shape DecodeShape(const char* data, std::size_t size) {
  if (data == nullptr || size < kHeaderSize) return TopoDS_Shape();
  if (std::memcmp(data, kMagic, 4) != 0) return TopoDS_Shape();
  if (GetUint32(data + 4) != kVersion) return TopoDS_Shape();
  const std::size_t length = GetUint32(data + 8);
  // Unlike RecordSize, this wants the record to fill the range exactly; trailing bytes give a null
  // shape.
  if (length == 0 || length != size - kHeaderSize) return TopoDS_Shape();
  const char* payload = data + kHeaderSize;
  if (GetUint32(data + 12) != Checksum(payload, length)) return TopoDS_Shape();
  TopoDS_Shape shape;
  try {
    // Read in place: the payload can be large.
    boost::iostreams::stream<boost::iostreams::array_source> in(payload, length);
    // A read past the end throws: the kernel's reader would go on with values it never read.
    in.exceptions(std::ios::failbit | std::ios::badbit);
    // A short read throws a standard exception from the stream, caught below like the kernel's own
    // failures, so a partly read shape is not returned.
    BinTools::Read(shape, in);
    if (in.bad()) return TopoDS_Shape();
  } catch (const Standard_Failure&) {
    return TopoDS_Shape();
  } catch (const std::exception&) {
    return TopoDS_Shape();
  }
  return shape;
}

}  // namespace VEK_System
