/*
 * Passes every heap request of the tessellation through one replaceable gate, so a test can make
 * allocations fail.
 */
#include "tessellation/buffers.h"

namespace vek::tess {

namespace {

AllocationGate& Gate() {
  static AllocationGate gate;
  return gate;
}

bool Allowed(std::size_t bytes) { return !Gate() || Gate()(bytes); }

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (bytes == 0 || !Allowed(bytes)) return nullptr;
  return std::malloc(bytes);
}

void* ResizeBlock(void* block, std::size_t bytes) {
  // Returning before realloc leaves the old block valid and still the caller's.
  if (bytes == 0 || !Allowed(bytes)) return nullptr;
  return std::realloc(block, bytes);
}

void FreeBlock(void* block) { std::free(block); }

AllocationGate SetAllocationGate(const AllocationGate& gate) {
  AllocationGate previous = Gate();
  Gate() = gate;
  return previous;
}

}  // namespace vek::tess
