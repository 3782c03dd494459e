/*
 * Turns model attributes into a flat byte record and back. The encoder and decoder must handle the
 * fields in the same order, since nothing in the record marks where a field starts. Reader
 * remembers a failure and returns zeros or empty strings from then on, so the decoder reads
 * straight through and tests once at the end. It fills a local value and assigns the caller's only
 * on success.
 */
#include "system/model_attributes_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace VEK_System {

namespace {

constexpr char kMagic[4] = {'V', 'K', 'M', 'A'};
// The decoder refuses any other number, so a change of layout needs a new one here.
constexpr std::uint32_t kVersion = 2;

// Shifting fixes the byte order whatever the host's: 258 becomes 2, 1, 0, 0.
void PutUint32(std::vector<char>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void PutDouble(std::vector<char>& bytes, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

void PutString(std::vector<char>& bytes, const std::string& text) {
  PutUint32(bytes, static_cast<std::uint32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// Reads little-endian values from a byte range, failing for good at its end.
class Reader {
 public:
  Reader(const char* data, std::size_t size) : data_(data), left_(data != nullptr ? size : 0) {}
  // False after a failed read even if no bytes are left, so a truncated record never counts as
  // done.
  bool Done() const { return ok_ && left_ == 0; }
  // Whether bytes are left to read.
  bool More() const { return ok_ && left_ > 0; }

  std::uint32_t Uint32() {
    std::uint32_t value = 0;
    if (!Take(4)) return 0;
    // Take has already moved data_ past the value, hence the negative offsets; the highest byte
    // goes in first, so 2, 1, 0, 0 gives 258.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data_[i - 4]);
    return value;
  }
  double Double() {
    std::uint64_t bits = 0;
    if (!Take(8)) return 0.0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data_[i - 8]);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string String() {
    const std::uint32_t length = Uint32();
    // The length is checked against the bytes left before a string is built, so a corrupt length
    // allocates nothing.
    if (!ok_ || length > left_ || !Take(length)) {
      ok_ = false;
      return std::string();
    }
    return std::string(data_ - length, length);
  }
  unsigned char Byte() { return Take(1) ? static_cast<unsigned char>(data_[-1]) : 0; }

 private:
  // Moves past `count` bytes; false, for good, when fewer are left.
  bool Take(std::size_t count) {
    if (!ok_ || count > left_) {
      ok_ = false;
      return false;
    }
    data_ += count;
    left_ -= count;
    return true;
  }

  const char* data_;
  std::size_t left_;
  bool ok_ = true;
};

}  // namespace

// Appends without clearing, because ReadInto passes a buffer that already holds the shapes' bytes.
void EncodeAttributes(const ModelAttributes& attributes, std::vector<char>& bytes) {
  bytes.insert(bytes.end(), kMagic, kMagic + 4);
  PutUint32(bytes, kVersion);
  PutUint32(bytes, static_cast<std::uint32_t>(attributes.bodies.size()));
  for (const ModelBodyAttributes& body : attributes.bodies) {
    PutString(bytes, body.name);
    bytes.push_back(body.hasColour ? 1 : 0);
    // Written even when hasColour is false, as the decoder reads the colour values
    // unconditionally.
    for (const double c : body.colour) PutDouble(bytes, c);
  }
  PutString(bytes, attributes.lengthUnit);
  PutDouble(bytes, attributes.metresPerUnit);
  PutString(bytes, attributes.fileLengthUnit);
  PutUint32(bytes, static_cast<std::uint32_t>(attributes.missing.size()));
  for (const ModelMissingPart& part : attributes.missing) {
    PutString(bytes, part.name);
    PutString(bytes, part.what);
  }
}

bool DecodeAttributes(const char* data, std::size_t size, std::size_t bodies, ModelAttributes& attributes) {
  // 12 is the header: magic, version and body count at 4 bytes each.
  if (data == nullptr || size < 12 || std::memcmp(data, kMagic, 4) != 0) return false;
  Reader in(data + 4, size - 4);
  // The left operand runs first, so the version is read before the count.
  if (in.Uint32() != kVersion || in.Uint32() != bodies) return false;
  ModelAttributes read;
  for (std::size_t i = 0; i < bodies && !in.Done(); ++i) {
    ModelBodyAttributes body;
    body.name = in.String();
    body.hasColour = in.Byte() == 1;
    for (double& c : body.colour) {
      c = in.Double();
      // Infinity and NaN become 0, while 1.5 becomes 1.
      c = std::isfinite(c) ? std::min(1.0, std::max(0.0, c)) : 0.0;
    }
    read.bodies.push_back(body);
  }
  read.lengthUnit = in.String();
  read.metresPerUnit = in.Double();
  read.fileLengthUnit = in.String();
  // Entries are read while bytes are left, so a count beyond them allocates nothing.
  const std::uint32_t missing = in.Uint32();
  for (std::uint32_t i = 0; i < missing && in.More(); ++i) {
    ModelMissingPart part;
    part.name = in.String();
    part.what = in.String();
    read.missing.push_back(part);
  }
  // Bytes left over fail here, and so does a short list: a count of 5 with bytes for 2 parts ends
  // the loop at 2.
  if (!in.Done() || read.bodies.size() != bodies || read.missing.size() != missing) return false;
  // An unusable unit becomes 0 instead of failing the whole record.
  if (!std::isfinite(read.metresPerUnit) || read.metresPerUnit < 0.0) read.metresPerUnit = 0.0;
  attributes = read;
  return true;
}

}  // namespace VEK_System
