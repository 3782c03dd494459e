/*
 * Holds the result of a tessellation (vertices, normals, outline segments, face records) and lets
 * several containers share one set of buffers until one of them is about to write. CopyFrom joins
 * another container's share by raising a common counter, Unshare makes a deep copy before a write,
 * and ReleaseShare frees the content when the last holder leaves. Triangles are written in two
 * steps: ReserveTriangles makes room, then AppendTriangle fills it and advances the vertex count.
 * The appending methods do not unshare by themselves, so a caller must run Unshare before them.
 * The counter is a plain integer without locking.
 */
#include "tessellation/tess_data.h"

#include <climits>
#include <cstring>

#include "object_model/interface_query.h"
#include "tessellation/buffers.h"
#include "vek/exports.h"

namespace {

// A copy of n floats in a block of its own; null for nothing to copy, and `ok` false when it fails.
float* CopyFloats(const float* source, std::size_t n, bool& ok) {
  // Nothing to copy is not a failure and leaves `ok` alone, so one flag can run through several
  // copies and be tested once at the end.
  if (source == nullptr || n == 0) return nullptr;
  float* copy = static_cast<float*>(vek::tess::AllocateBlock(n * sizeof(float)));
  if (copy == nullptr) {
    ok = false;
    return nullptr;
  }
  std::memcpy(copy, source, n * sizeof(float));
  return copy;
}

}  // namespace

// A new container is the sole holder of its share. Outside ReleaseShare the counter must exist,
// since IsShared reads it without a null check.
CTessData::CTessData() : shareCount_(new unsigned int(1)) {}

CTessData::~CTessData() { ReleaseShare(); }

vek_long CTessData::GetInterface(boost::any& target) { return vek::QueryInterface<IVEKTessData>(this, target); }

void CTessData::Initialize() {
  tessellationMode_ = 0;
  outlineMode_ = 0;
  faceMode_ = 0;
  facetNormals_ = 0;
  vertexCount_ = 0;
  outlineCount_ = 0;
  vertices_ = nullptr;
  normals_ = nullptr;
  outlines_ = nullptr;
  vertexCapacity_ = 0;
  normalFloats_ = 0;
}

void CTessData::Clear() {
  if (IsShared()) {
    // The other copies keep what they share; this one starts over with a share of its own.
    unsigned int* own = new unsigned int(1);
    // The new counter is allocated before this call, so a throwing `new` leaves the container and
    // the share untouched.
    ReleaseShare();
    shareCount_ = own;
  } else {
    FreeContent();
  }
  tessellationMode_ = 0;
  outlineMode_ = 0;
  faceMode_ = 0;
  facetNormals_ = 0;
}

// A face record counts as data even when it has no triangles; the modes do not count.
bool CTessData::HasData() { return vertexCount_ != 0 || outlineCount_ != 0 || faces_.count != 0; }

namespace {

// Hands a face list's block to another list, which must hold none of its own.
void MoveBlock(GrowableArray<CFaceTessData*>& from, GrowableArray<CFaceTessData*>& to) {
  to.data = from.data;
  to.count = from.count;
  to.capacity = from.capacity;
  from.data = nullptr;
  from.count = 0;
  from.capacity = 0;
}

}  // namespace

IVEKTessData& CTessData::CopyFrom(IVEKTessData& source) {
  CTessData* other = dynamic_cast<CTessData*>(&source);
  if (other == nullptr || other == this) return *this;
  // Room for the face pointers first, so that a failure changes nothing.
  GrowableArray<CFaceTessData*> faces;
  // The list block is per container while the records it points to are shared, so only the
  // pointers are copied.
  if (!vek::tess::GrowKeeping(faces, other->faces_.count)) return *this;
  for (int i = 0; i < other->faces_.count; ++i) faces.data[i] = other->faces_.data[i];
  faces.count = other->faces_.count;

  // Releasing first also works when both already share: a count of 2 drops to 1, which frees
  // nothing because `other` still holds it, and then returns to 2.
  ReleaseShare();
  shareCount_ = other->shareCount_;
  ++*shareCount_;
  tessellationMode_ = other->tessellationMode_;
  outlineMode_ = other->outlineMode_;
  faceMode_ = other->faceMode_;
  facetNormals_ = other->facetNormals_;
  vertexCount_ = other->vertexCount_;
  vertices_ = other->vertices_;
  normals_ = other->normals_;
  vertexCapacity_ = other->vertexCapacity_;
  normalFloats_ = other->normalFloats_;
  outlineCount_ = other->outlineCount_;
  outlines_ = other->outlines_;
  MoveBlock(faces, faces_);
  return *this;
}

// `data` is one packed block: 3 floats per vertex, then 6 floats per outline segment. With 3
// vertices and 2 segments, the vertices take bytes 0 to 35 and the segments the 48 bytes from 36
// on.
void CTessData::SetData(int vertexCount, int outlineCount, const void* data) {
  if (vertexCount < 0 || outlineCount < 0) return;
  if (data == nullptr && (vertexCount != 0 || outlineCount != 0)) return;
  const std::size_t vertexBytes = static_cast<std::size_t>(vertexCount) * 3 * sizeof(float);
  const std::size_t outlineBytes = static_cast<std::size_t>(outlineCount) * 6 * sizeof(float);
  float* vertices = static_cast<float*>(vek::tess::AllocateBlock(vertexBytes));
  float* outlines = static_cast<float*>(vek::tess::AllocateBlock(outlineBytes));
  // Both blocks are obtained before the container is touched, so running out of memory here keeps
  // the old contents.
  if ((vertexBytes != 0 && vertices == nullptr) || (outlineBytes != 0 && outlines == nullptr)) {
    vek::tess::FreeBlock(vertices);
    vek::tess::FreeBlock(outlines);
    return;
  }
  const char* bytes = static_cast<const char*>(data);
  if (vertexBytes != 0) std::memcpy(vertices, bytes, vertexBytes);
  if (outlineBytes != 0) std::memcpy(outlines, bytes + vertexBytes, outlineBytes);

  Unshare();
  // The new vertices replace the old ones; normals of the old vertices no longer belong to any.
  ReplaceTriangles(vertices, nullptr, vertexCount, 0);
  // By now the container has left any share, so this frees only its own outlines and not those of
  // another holder.
  vek::tess::FreeBlock(outlines_);
  outlines_ = outlines;
  outlineCount_ = outlineCount;
}

// Modes belong to each container and not to the share, so setting one needs no Unshare and is not
// seen by other holders.
void CTessData::SetTessellationMode(int mode) { tessellationMode_ = mode; }
void CTessData::SetOutlineMode(int mode) { outlineMode_ = mode; }
void CTessData::SetFaceMode(int mode) { faceMode_ = mode; }
void CTessData::SetFacetNormals(int perFacet) { facetNormals_ = perFacet; }
int CTessData::GetTessellationMode() { return tessellationMode_; }
int CTessData::GetOutlineMode() { return outlineMode_; }
int CTessData::GetFaceMode() { return faceMode_; }
int CTessData::GetFacetNormals() { return facetNormals_; }
int CTessData::GetFaceCount() { return faces_.count; }

IVEKFaceTessData* CTessData::GetFaceData(int index) {
  if (index < 0 || index >= faces_.count) return nullptr;
  return faces_.data[index];
}

int CTessData::GetVertexCount() { return vertexCount_; }
const float* CTessData::GetVertices() { return vertices_; }
const float* CTessData::GetNormals() { return normals_; }
vek_long CTessData::GetOutlineCount() { return outlineCount_; }
const float* CTessData::GetOutlines() { return outlines_; }

bool CTessData::Unshare() {
  if (!IsShared()) return true;
  unsigned int* own = new unsigned int(1);
  bool ok = true;
  // Only the used vertices are copied, not the spare room, so the capacity below becomes the
  // vertex count and further triangles need a new ReserveTriangles.
  float* vertices = CopyFloats(vertices_, static_cast<std::size_t>(vertexCount_) * 3, ok);
  float* normals = CopyFloats(normals_, normalFloats_, ok);
  float* outlines = CopyFloats(outlines_, static_cast<std::size_t>(outlineCount_) * 6, ok);
  GrowableArray<CFaceTessData*> faces;
  if (ok && vek::tess::GrowKeeping(faces, faces_.count)) {
    for (int i = 0; i < faces_.count && ok; ++i) {
      CFaceTessData* copy = faces_.data[i]->Clone();
      if (copy == nullptr) {
        ok = false;
      } else {
        // The count rises only for finished clones, so the cleanup after a failure deletes exactly
        // those.
        faces.data[faces.count++] = copy;
      }
    }
  } else {
    ok = false;
  }
  // ReleaseShare zeroes the members, so the sizes have to be saved before it runs.
  const int vertexCount = vertexCount_;
  const std::size_t normalFloats = normalFloats_;
  const vek_long outlineCount = outlineCount_;
  // The count is above 1 here, so this only drops the pointers; the originals stay with the other
  // holders.
  ReleaseShare();
  shareCount_ = own;
  if (!ok) {
    vek::tess::FreeBlock(vertices);
    vek::tess::FreeBlock(normals);
    vek::tess::FreeBlock(outlines);
    for (int i = 0; i < faces.count; ++i) delete faces.data[i];
    return false;
  }
  vertices_ = vertices;
  vertexCount_ = vertexCount;
  vertexCapacity_ = vertexCount;
  normals_ = normals;
  normalFloats_ = normals != nullptr ? normalFloats : 0;
  outlines_ = outlines;
  outlineCount_ = outlines != nullptr ? outlineCount : 0;
  MoveBlock(faces, faces_);
  return true;
}

// Leaves the container without a counter: except in the destructor, the caller must assign one
// straight afterwards.
void CTessData::ReleaseShare() {
  if (shareCount_ == nullptr) return;
  if (--*shareCount_ == 0) {
    FreeContent();
    delete shareCount_;
  } else {
    DropContent();
  }
  shareCount_ = nullptr;
}

// Only for a sole holder, as other containers would be left with dangling pointers.
void CTessData::FreeContent() {
  vek::tess::FreeBlock(vertices_);
  vek::tess::FreeBlock(normals_);
  vek::tess::FreeBlock(outlines_);
  for (int i = 0; i < faces_.count; ++i) {
    faces_.data[i]->Clear();
    delete faces_.data[i];
  }
  DropContent();
}

void CTessData::DropContent() {
  vertexCount_ = 0;
  vertices_ = nullptr;
  normals_ = nullptr;
  vertexCapacity_ = 0;
  normalFloats_ = 0;
  outlineCount_ = 0;
  outlines_ = nullptr;
  // The list block is this container's own; the records are shared.
  faces_.Free();
}

bool CTessData::AppendFace(CFaceTessData* face) { return vek::tess::AppendKeeping(faces_, face); }

void CTessData::ReserveTriangles(int triangles, bool withNormals, int normalStride) {
  if (triangles <= 0) return;
  // Computed in 64 bits and capped at INT_MAX / 3 vertices, so that three floats per vertex still
  // count within an int. With 6 vertices present and 10 more triangles, 36 vertices are wanted:
  // 108 vertex floats, and 108 normal floats at stride 3 or 36 at stride 1.
  const long long wanted = static_cast<long long>(vertexCount_) + 3LL * triangles;
  if (wanted > INT_MAX / 3) return;
  if (wanted > vertexCapacity_) {
    void* block = vek::tess::ResizeBlock(vertices_, static_cast<std::size_t>(wanted) * 3 * sizeof(float));
    if (block == nullptr) return;
    vertices_ = static_cast<float*>(block);
    vertexCapacity_ = static_cast<int>(wanted);
  }
  if (withNormals) {
    const std::size_t floats = static_cast<std::size_t>(wanted) * static_cast<std::size_t>(normalStride);
    if (floats > normalFloats_) {
      void* block = vek::tess::ResizeBlock(normals_, floats * sizeof(float));
      // The vertex buffer may already have grown at this point; AppendTriangle checks the normal
      // room separately and refuses the triangle.
      if (block == nullptr) return;
      normals_ = static_cast<float*>(block);
      normalFloats_ = floats;
    }
  } else if (normals_ != nullptr) {
    // Triangles without normals are about to follow: the normals would no longer cover every vertex.
    vek::tess::FreeBlock(normals_);
    normals_ = nullptr;
    normalFloats_ = 0;
  }
}

bool CTessData::AppendTriangle(const float* vertices, const float* normals, int normalFloats) {
  const std::size_t first = static_cast<std::size_t>(vertexCount_);
  // All room checks come before the first copy, so a refused triangle leaves buffers and count
  // unchanged.
  if (vertexCount_ + 3 > vertexCapacity_) return false;
  if (normalFloats == 9 && (first + 3) * 3 > normalFloats_) return false;
  if (normalFloats == 3 && first + 3 > normalFloats_) return false;
  std::memcpy(vertices_ + 3 * first, vertices, 9 * sizeof(float));
  if (normalFloats == 9) std::memcpy(normals_ + 3 * first, normals, 9 * sizeof(float));
  // A triangle's own normal sits at floats 3t .. 3t + 2, where 3t is its first vertex.
  if (normalFloats == 3) std::memcpy(normals_ + first, normals, 3 * sizeof(float));
  vertexCount_ += 3;
  return true;
}

void CTessData::ReplaceTriangles(float* vertices, float* normals, int vertexCount, std::size_t normalFloats) {
  // Must precede the frees, which would otherwise release blocks that other containers still use.
  Unshare();
  vek::tess::FreeBlock(vertices_);
  vek::tess::FreeBlock(normals_);
  vertices_ = vertices;
  normals_ = normals;
  vertexCount_ = vertexCount;
  vertexCapacity_ = vertices != nullptr ? vertexCount : 0;
  normalFloats_ = normals != nullptr ? normalFloats : 0;
}

// Works on this container's own outline pointer and count without unsharing; the driver's
// TessellateList calls Unshare before it gets here.
void CTessData::AppendBodyOutlines(const shared_ptr<IVEKTopolBody>& body, double tolerance, vek_long limit) {
  VEKTesselatorUtils::GetBodyOutLines(body, outlines_, outlineCount_, tolerance, limit);
}
