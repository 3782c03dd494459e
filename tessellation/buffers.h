// Heap blocks of the tessellation containers: malloc/realloc with a test hook,
// and growth of a GrowableArray that keeps its elements when memory runs out.
#pragma once

#include <cstddef>
#include <cstdlib>

#include <boost/function.hpp>

#include "vek/tessellation.h"

namespace vek::tess {

// A block of `bytes` bytes; null when the allocation fails.
void* AllocateBlock(std::size_t bytes);
// The block resized to `bytes` bytes (a new block for null); null when it fails, the old block kept.
void* ResizeBlock(void* block, std::size_t bytes);
void FreeBlock(void* block);

// Test hook: a predicate asked before every allocation above, with the requested size; answering
// false makes that allocation fail. An empty function restores normal allocation. Returns the previous one.
using AllocationGate = boost::function<bool(std::size_t bytes)>;
AllocationGate SetAllocationGate(const AllocationGate& gate);

// The capacity that GrowableArray's growth rule gives for n elements.
inline int GrownCapacity(int n) {
  const int step = (n >> 6) > 10 ? (n >> 6) : 10;
  return n + step;
}

// Makes room for n elements by the growth rule; false with the array unchanged when it fails.
template <class T>
bool GrowKeeping(GrowableArray<T>& array, int n) {
  if (n <= array.capacity) return true;
  if (n < 0 || n > (1 << 30)) return false;
  const int grown = GrownCapacity(n);
  // T may itself be a pointer: the block holds `grown` of them.
  void* block =
      ResizeBlock(array.data, static_cast<std::size_t>(grown) * sizeof(T));  // NOLINT(bugprone-sizeof-expression)
  if (block == nullptr) return false;
  array.data = static_cast<T*>(block);
  array.capacity = grown;
  return true;
}

// Appends one element; false with the array unchanged when it cannot grow.
template <class T>
bool AppendKeeping(GrowableArray<T>& array, const T& value) {
  if (!GrowKeeping(array, array.count + 1)) return false;
  array.data[array.count++] = value;
  return true;
}

}  // namespace vek::tess
