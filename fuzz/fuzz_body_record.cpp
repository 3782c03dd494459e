// The body record, restored immediately (VEK_Geometry::Restore) and deferred (CBody::Restore
// on a stream), then loaded, saved and copied.
#include <cstdint>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>

#include "fuzz/fuzz_support.h"
#include "object_model/boost_names.h"
#include "vek/exports.h"

// Each half has its own try block, so an error code thrown by the immediate restore does not keep
// the deferred one from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (vek_fuzz::UseSmallReadingLimits(), true);
  (void)limited;
  const vek_shared_array<char> bytes = vek_fuzz::ToArray(data, size);
  try {
    const shared_ptr<IVEKBody> body = VEK_Geometry::Restore(bytes);
    if (body) {
      vek_shared_array<char> saved;
      body->SaveToArray(saved);
    }
  } catch (eVEKErrorCode) {
  }
  if (size == 0) return 0;
  try {
    // The stream reads straight from bytes and the deferred body holds it without owning it, so
    // both are declared before the body and outlive it.
    boost::iostreams::stream<boost::iostreams::array_source> in(bytes.data(), bytes.size());
    const shared_ptr<CBody> deferred = CBody::Restore(in, true);
    if (deferred) {
      shared_ptr<IVEKBody> copy;
      // Copying before anything loads the body makes a deferred twin.
      deferred->Copy(copy);
      vek_shared_array<char> saved;
      deferred->SaveToArray(saved);
      shared_ptr<IVEKTopolBody> kernel;
      deferred->GetTopolBody(kernel);
    }
  } catch (eVEKErrorCode) {
  }
  return 0;
}
