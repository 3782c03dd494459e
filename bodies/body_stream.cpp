// The body record: a 24-byte header (version, GUID, size) and the kernel's bytes.
#include <algorithm>
#include <vector>

#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/stream.hpp>

#include "bodies/body_record.h"
#include "bodies/deferred_read_ahead.h"
#include "bodies/topol_body_reader.h"
#include "object_model/binary_io.h"
#include "object_model/boost_names.h"
#include "vek/body_object.h"

namespace vek {

void WriteBodyRecordHeader(std::ostream& out, const GUID& id, vek_long size) {
  binary::WriteLE(out, kBodyRecordVersion);
  binary::WriteGuid(out, id);
  binary::WriteLE(out, size);
}

shared_ptr<IVEKTopolBody> ReadTopolBody(vek_long n, std::istream& in) {
  if (n <= 0) return shared_ptr<IVEKTopolBody>();
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  if (!services) return shared_ptr<IVEKTopolBody>();
  shared_ptr<IVEKTopolBodyFactory> factory;
  if (services->GetTopolBodyFactory(factory) != VEK_OK || !factory) return shared_ptr<IVEKTopolBody>();
  vek_shared_array<char> bytes;
  // Never allocate more than the stream can still give.
  const std::streamoff remaining = binary::RemainingBytes(in);
  if (remaining >= 0) {
    if (remaining < n) return shared_ptr<IVEKTopolBody>();
    bytes.resize(static_cast<std::size_t>(n));
    if (bytes.data() == nullptr) return shared_ptr<IVEKTopolBody>();
    bytes.detach();
    in.read(bytes.data(), n);
    if (in.gcount() != n) return shared_ptr<IVEKTopolBody>();
  } else {
    // A stream that cannot tell its size is read as its bytes arrive.
    std::vector<char> buffer;
    char chunk[65536];
    while (static_cast<vek_long>(buffer.size()) < n) {
      const std::size_t want = std::min<std::size_t>(sizeof(chunk), static_cast<std::size_t>(n) - buffer.size());
      in.read(chunk, static_cast<std::streamsize>(want));
      if (in.gcount() <= 0) return shared_ptr<IVEKTopolBody>();
      buffer.insert(buffer.end(), chunk, chunk + in.gcount());
    }
    bytes.assign(buffer.begin(), buffer.end());
  }
  shared_ptr<IVEKTopolBody> body;
  factory->RestoreBody(bytes, body);
  return body;
}

}  // namespace vek

vek_long CBody::Save(std::ostream& out) {
  vek_shared_array<char> bytes;
  vek_long result = VEK_OK;
  vek_long written = 0;
  if (topolObject) {
    result = topolObject->SaveToArray(bytes);
    blobSize = static_cast<vek_long>(bytes.size());
    written = blobSize;
  } else if (IsDeferred()) {
    // Copy the kernel bytes from the source without building the kernel body.
    sourceStream->clear();
    sourceStream->seekg(blobPosition);
    bytes.resize(static_cast<std::size_t>(blobSize));
    bytes.detach();
    if (*sourceStream) sourceStream->read(bytes.data(), blobSize);
    if (sourceStream->gcount() == blobSize && *sourceStream) {
      written = blobSize;
    } else {
      // The source no longer holds the bytes: write an empty record rather than garbage.
      result = VEK_NOT_AVAILABLE;
    }
  } else {
    blobSize = 0;
    result = VEK_NOT_AVAILABLE;
  }
  vek::WriteBodyRecordHeader(out, guid, written);
  if (written > 0) out.write(bytes.data(), written);
  return result;
}

vek_long CBody::SaveToArray(vek_shared_array<char>& data) {
  std::vector<char> buffer;
  {
    boost::iostreams::stream<boost::iostreams::back_insert_device<std::vector<char>>> out(buffer);
    const vek_long result = Save(out);
    if (result != VEK_OK) return result;
    out.flush();
  }
  if (!buffer.empty()) {
    data.assign(buffer.begin(), buffer.end());
  }
  return VEK_OK;
}

shared_ptr<CBody> CBody::Restore(std::istream& in, bool deferred) {
  // Held, not owned: the caller keeps the stream.
  return Restore(shared_ptr<std::istream>(&in, [](std::istream*) {}), deferred);
}

shared_ptr<CBody> CBody::Restore(const shared_ptr<std::istream>& source, bool deferred) {
  std::istream& in = *source;
  std::uint32_t version = 0;
  if (!vek::binary::TryReadLE(in, version)) throw eVEKStreamNotGood;
  if (version > vek::kBodyRecordVersion) throw eVEKVersionTooNew;
  GUID id;
  vek_long size = 0;
  if (!vek::binary::TryReadGuid(in, id) || !vek::binary::TryReadLE(in, size)) throw eVEKStreamNotGood;
  // A size that the stream cannot hold is a malformed record, not a body.
  if (size < 0) throw eVEKStreamNotGood;
  const std::streamoff remaining = vek::binary::RemainingBytes(in);
  if (remaining < 0 ? size > 0 && deferred : remaining < size) throw eVEKStreamNotGood;

  if (!deferred) return Wrap(vek::ReadTopolBody(size, in), id);
  if (size == 0) return shared_ptr<CBody>();
  shared_ptr<CBody> body = CreateEmpty();
  body->guid = id;
  body->blobSize = size;
  body->blobPosition = in.tellg();
  in.seekg(size, std::ios::cur);
  body->sourceStream = source;
  vek::NoteDeferredBytes(source, body->blobPosition, size);
  return body;
}
