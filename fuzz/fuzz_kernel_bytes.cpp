// The kernel's body bytes (RestoreBody). An input whose first byte is odd is taken as it
// is; otherwise the rest of it is the BRep data, wrapped in a header with its own length
// and checksum, so that the fuzzer reaches the kernel's reader behind the checks.
#include <cstdint>
#include <vector>

#include <boost/crc.hpp>

#include "fuzz/fuzz_support.h"
#include "object_model/boost_names.h"

namespace {

void PutUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (vek_fuzz::UseSmallReadingLimits(), true);
  (void)limited;
  static const shared_ptr<IVEKTopolBodyFactory> factory = vek_fuzz::KernelFactory();
  if (size == 0 || !factory) return 0;
  std::vector<std::uint8_t> record;
  if (data[0] % 2 == 1) {
    record.assign(data + 1, data + size);
  } else {
    boost::crc_32_type crc;
    crc.process_bytes(data + 1, size - 1);
    record = {'V', 'K', 'B', 'R'};
    PutUint32(record, 1);
    PutUint32(record, static_cast<std::uint32_t>(size - 1));
    PutUint32(record, crc.checksum());
    record.insert(record.end(), data + 1, data + size);
  }
  shared_ptr<IVEKTopolBody> body;
  factory->RestoreBody(vek_fuzz::ToArray(record.data(), record.size()), body);
  if (body) {
    vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
    body->GetFaces(faces);
  }
  return 0;
}
