#include "bodies/deferred_read_ahead.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "vek/kernel_extensions.h"
#include "vek/shared_array.h"

namespace vek {

namespace {

struct NotedBytes {
  std::streamoff position;
  vek_long size;
  bool readAhead;
};

// The noted bytes of one stream, in the order they were noted (the file's).
struct NotedSource {
  boost::weak_ptr<std::istream> stream;
  std::vector<NotedBytes> bytes;
  std::map<std::streamoff, std::size_t> byPosition;
};

std::mutex g_mutex;
// Keyed by the stream's address; an entry whose stream is gone is dropped or started again.
std::map<const std::istream*, NotedSource> g_sources;
constexpr std::size_t kFirstSweep = 64;
std::size_t g_sweepAt = kFirstSweep;

bool IsOf(const NotedSource& source, const std::istream* stream) {
  const shared_ptr<std::istream> held = source.stream.lock();
  return held && held.get() == stream;
}

// Under g_mutex: the noted bytes of `source` to read ahead from `position`, marked as read ahead.
std::vector<NotedBytes> TakeBatch(const shared_ptr<std::istream>& source, std::streamoff position) {
  std::vector<NotedBytes> batch;
  const auto found = g_sources.find(source.get());
  if (found == g_sources.end() || !IsOf(found->second, source.get())) return batch;
  NotedSource& noted = found->second;
  const auto at = noted.byPosition.find(position);
  if (at == noted.byPosition.end() || noted.bytes[at->second].readAhead) return batch;
  std::size_t total = 0;
  const std::size_t count = noted.bytes.size();
  for (std::size_t k = 0; k < count; ++k) {
    NotedBytes& bytes = noted.bytes[(at->second + k) % count];
    if (bytes.readAhead) continue;
    const std::size_t size = static_cast<std::size_t>(bytes.size);
    if (k > 0 && total + size > kReadAheadBytes) continue;
    total += size;
    bytes.readAhead = true;
    batch.push_back(bytes);
  }
  return batch;
}

shared_ptr<IVEKTopolBodyReadAhead> KernelReadAhead() {
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  shared_ptr<IVEKTopolBodyFactory> factory;
  if (!services || services->GetTopolBodyFactory(factory) != VEK_OK || !factory)
    return shared_ptr<IVEKTopolBodyReadAhead>();
  return VEKKernelExtension<IVEKTopolBodyReadAhead>(factory);
}

}  // namespace

void NoteDeferredBytes(const shared_ptr<std::istream>& source, std::streampos position, vek_long size) {
  if (!source || size <= 0 || position == std::streampos(-1)) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Entries of streams that are gone go whenever the map has doubled, at constant cost per note.
  if (g_sources.size() >= g_sweepAt) {
    for (auto entry = g_sources.begin(); entry != g_sources.end();)
      entry = entry->second.stream.expired() ? g_sources.erase(entry) : std::next(entry);
    g_sweepAt = std::max(kFirstSweep, 2 * g_sources.size());
  }
  NotedSource& noted = g_sources[source.get()];
  if (!IsOf(noted, source.get())) noted = NotedSource{source, {}, {}};
  const std::streamoff offset = position;
  if (!noted.byPosition.emplace(offset, noted.bytes.size()).second) return;
  noted.bytes.push_back(NotedBytes{offset, size, false});
}

void ReadAheadFrom(const shared_ptr<std::istream>& source, std::streampos position) {
  if (!source) return;
  const shared_ptr<IVEKTopolBodyReadAhead> readAhead = KernelReadAhead();
  bool apart = false;
  if (!readAhead || readAhead->GetReadsApart(apart) != VEK_OK || !apart) return;
  std::vector<NotedBytes> batch;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    batch = TakeBatch(source, position);
  }
  if (batch.size() < 2) return;
  std::vector<vek_shared_array<char>> read;
  std::istream& in = *source;
  for (const NotedBytes& bytes : batch) {
    vek_shared_array<char> record;
    record.resize(static_cast<std::size_t>(bytes.size));
    in.clear();
    in.seekg(bytes.position);
    if (in) in.read(record.data(), bytes.size);
    if (in && in.gcount() == bytes.size) read.push_back(record);
  }
  in.clear();
  if (read.size() < 2) return;
  vek_shared_array<vek_shared_array<char>> records;
  records.assign(read.begin(), read.end());
  readAhead->ReadAhead(records);
}

}  // namespace vek
