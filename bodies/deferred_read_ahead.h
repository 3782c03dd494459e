// Deferred bodies of an opened file read their kernel bytes from its stream when they are first
// needed. Bytes that did not come from this process are read apart from it before that (a child
// process for each body, by default), which costs far more than the read itself: a fork of the
// host, and a page fault at the host's next write to each page it had. So the first deferred body
// of a stream to be needed reads the stream's other deferred bodies' bytes ahead with its own, in
// one go of at most kReadAheadBytes, through the kernel factory's IVEKTopolBodyReadAhead where it
// has one. Each body's bytes are read ahead at most once.
#pragma once

#include <cstddef>
#include <istream>

#include "object_model/boost_names.h"
#include "vek/platform.h"

namespace vek {

constexpr std::size_t kReadAheadBytes = std::size_t{64} << 20;

// Notes the kernel bytes of a deferred body: `size` bytes at `position` in `source`.
void NoteDeferredBytes(const shared_ptr<std::istream>& source, std::streampos position, vek_long size);

// Before a deferred body reads its bytes at `position`: reads ahead those noted bytes of `source`
// that were not read ahead yet, its own first, then those after it and then those before it,
// while they fit in kReadAheadBytes (its own always do).
void ReadAheadFrom(const shared_ptr<std::istream>& source, std::streampos position);

}  // namespace vek
