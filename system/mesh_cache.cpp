/*
 * Keeps face triangulations in a list ordered by time of storing, with a map from key to list
 * position for lookup. Find and Store build the same key, and the mutex guards the list, the map
 * and the running triangle total, which must change together. A hit does not move its entry, so
 * eviction goes by age of storing, not by last use.
 */
#include "system/mesh_cache.h"

#include <tuple>

namespace VEK_System {

namespace {

// About 32 bytes per triangle with its nodes: some 32 MB at most.
constexpr std::size_t kMaxCachedTriangles = 1000000;

}  // namespace

MeshCache& MeshCache::Instance() {
  static MeshCache cache(kMaxCachedTriangles);
  return cache;
}

// Deflections and angle compare exactly, so settings differing in the last bit are separate
// meshes.
bool MeshCache::Key::operator<(const Key& other) const {
  return std::tie(shape, curveDeflection, surfaceDeflection, angle) <
         std::tie(other.shape, other.curveDeflection, other.surfaceDeflection, other.angle);
}

MeshCache::Key MeshCache::MakeKey(const TopoDS_Shape& shape, const MeshSettings& settings) {
  return Key{shape.TShape().get(), settings.curveDeflection, settings.surfaceDeflection, settings.angle};
}

bool MeshCache::Find(const TopoDS_Shape& shape, const MeshSettings& settings,
                     std::vector<Handle(Poly_Triangulation)>& faces) const {
  if (shape.IsNull()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = index_.find(MakeKey(shape, settings));
  if (found == index_.end()) return false;
  faces = found->second->faces;
  return true;
}

void MeshCache::Store(const TopoDS_Shape& shape, const MeshSettings& settings,
                      const std::vector<Handle(Poly_Triangulation)>& faces) {
  if (shape.IsNull()) return;
  std::size_t triangles = 0;
  for (const Handle(Poly_Triangulation) & face : faces)
    if (!face.IsNull()) triangles += static_cast<std::size_t>(face->NbTriangles());
  const Key key = MakeKey(shape, settings);
  std::lock_guard<std::mutex> lock(mutex_);
  // A mesh above the whole bound is turned away before the loop, which would otherwise empty the
  // cache for it. A key already present, as when two threads missed it together, keeps its first
  // entry.
  if (triangles > maxTriangles_ || index_.count(key) != 0) return;
  // With a bound of 1000000 and entries of 600000 and 300000, storing 200000 drops the first and
  // ends at 500000.
  while (!entries_.empty() && triangles_ + triangles > maxTriangles_) {
    triangles_ -= entries_.front().triangles;
    // The key is read from the front entry, so this must precede pop_front.
    index_.erase(entries_.front().key);
    entries_.pop_front();
  }
  entries_.push_back(Entry{key, shape.TShape(), faces, triangles});
  // List iterators stay valid while other entries come and go, so the map can hold them.
  index_[key] = std::prev(entries_.end());
  triangles_ += triangles;
}

std::size_t MeshCache::TriangleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return triangles_;
}

}  // namespace VEK_System
