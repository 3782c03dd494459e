// One serializer for both directions of the database file: every section is
// written and read by the same code, which asks the archive for each field.
#pragma once

#include <istream>
#include <ostream>

#include <boost/shared_ptr.hpp>

#include "object_model/binary_io.h"

namespace vek {

class DatabaseArchive {
 public:
  // Writes to `out`.
  explicit DatabaseArchive(std::ostream& out) : out_(&out) {}
  // Reads from `in`, which holds `size` bytes from its start; counts are checked against them.
  DatabaseArchive(std::istream& in, std::int64_t size) : in_(&in), size_(size) {}
  // Reads from a stream whose ownership the deferred bodies read from it share.
  DatabaseArchive(const boost::shared_ptr<std::istream>& in, std::int64_t size)
      : in_(in.get()), source_(in), size_(size) {}

  bool Reading() const { return in_ != nullptr; }
  std::istream& In() { return *in_; }
  // The shared stream being read; null when the archive was given a plain stream.
  const boost::shared_ptr<std::istream>& Source() const { return source_; }
  std::ostream& Out() { return *out_; }

  void Int32(vek_long& value) {
    if (Reading()) {
      value = binary::ReadLE<vek_long>(*in_);
    } else {
      binary::WriteLE(*out_, value);
    }
  }
  void Double(double& value) {
    if (Reading()) {
      value = binary::ReadLE<double>(*in_);
    } else {
      binary::WriteLE(*out_, value);
    }
  }
  void Guid(GUID& id) {
    if (Reading()) {
      id = binary::ReadGuid(*in_);
    } else {
      binary::WriteGuid(*out_, id);
    }
  }
  void Byte(std::uint8_t& value) {
    if (Reading()) {
      value = binary::ReadLE<std::uint8_t>(*in_);
    } else {
      binary::WriteLE(*out_, value);
    }
  }
  // The version of a section or record: 1 is written; reading, a newer one throws 19 and a
  // negative one, which no writer makes, 11. Returns the version.
  vek_long Version() { return Version(1, 1); }
  // The version of a record that has grown: `writing` is written (the lowest version that holds
  // what the record has); reading, one above `newest` throws 19. Returns the version.
  vek_long Version(vek_long writing, vek_long newest) {
    vek_long version = writing;
    Int32(version);
    if (version > newest) throw eVEKVersionTooNew;
    if (version < 0) throw eVEKStreamNotGood;
    return version;
  }
  // An element count. Reading, a count that is negative or whose elements (at least
  // `minBytesEach` each) cannot fit in the bytes left is a malformed file: 11.
  void Count(vek_long& count, std::int64_t minBytesEach) {
    Int32(count);
    if (!Reading()) return;
    if (count < 0 || static_cast<std::int64_t>(count) * minBytesEach > Remaining()) throw eVEKStreamNotGood;
  }
  // A GUID set: count, then the GUIDs in byte order.
  void GuidSet(set_guid& ids) {
    vek_long count = static_cast<vek_long>(ids.size());
    Count(count, 16);
    if (!Reading()) {
      for (GUID id : ids) Guid(id);
      return;
    }
    ids.clear();
    for (vek_long i = 0; i < count; ++i) {
      GUID id;
      Guid(id);
      ids.insert(ids.end(), id);
    }
  }
  // Bytes between the read position and the end of the file.
  std::int64_t Remaining() {
    const std::streampos here = in_->tellg();
    if (here == std::streampos(-1)) throw eVEKStreamNotGood;
    return size_ - static_cast<std::int64_t>(here);
  }
  // Throws 11 unless the stream is good.
  void CheckGood() {
    if (Reading() ? !in_->good() : !out_->good()) throw eVEKStreamNotGood;
  }

 private:
  std::istream* in_ = nullptr;
  boost::shared_ptr<std::istream> source_;
  std::ostream* out_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace vek
