/*
 * Holds one face's triangles in two heap buffers it owns, for vertices and normals, beside the
 * facts that describe the face. The buffers are allocated first and then written three floats at a
 * time, with each write checked against the recorded buffer size. The vertex count is set
 * separately and does not follow the allocation. Clear drops the buffers, and Clone makes an
 * independent copy or none.
 */
#include "tessellation/face_tess_data.h"

#include <algorithm>
#include <cstring>

#include "object_model/interface_query.h"
#include "tessellation/buffers.h"

CFaceTessData::CFaceTessData(bool planar, double area) : planar_(planar), area_(area) {}

CFaceTessData::~CFaceTessData() { Clear(); }

vek_long CFaceTessData::GetInterface(boost::any& target) { return vek::QueryInterface<IVEKFaceTessData>(this, target); }

// A planar face gives a single normal of three floats for the whole face, so callers must check
// IsPlanar before indexing by vertex.
const float* CFaceTessData::GetNormals() { return planar_ ? faceNormal_ : normals_; }

void CFaceTessData::SetFaceNormal(float x, float y, float z) {
  faceNormal_[0] = x;
  faceNormal_[1] = y;
  faceNormal_[2] = z;
}

bool CFaceTessData::IsPlanar() { return planar_; }

int CFaceTessData::GetVertexCount() { return vertexCount_; }

void CFaceTessData::SetVertexCount(int count) { vertexCount_ = count; }

const float* CFaceTessData::GetVertices() { return vertices_; }

void CFaceTessData::SetVertex(int first, float x, float y, float z) {
  // The position counts floats, not vertices: vertex 2 starts at 6, the last start that fits a
  // buffer of 9. Without a buffer the size is 0 and every write is dropped.
  if (first < 0 || static_cast<std::size_t>(first) + 3 > vertexFloats_) return;
  vertices_[first] = x;
  vertices_[first + 1] = y;
  vertices_[first + 2] = z;
}

void CFaceTessData::SetNormal(int first, float x, float y, float z) {
  if (first < 0 || static_cast<std::size_t>(first) + 3 > normalFloats_) return;
  normals_[first] = x;
  normals_[first + 1] = y;
  normals_[first + 2] = z;
}

void CFaceTessData::AllocateVertices(int triangleCount) {
  if (triangleCount <= 0) return;
  vek::tess::FreeBlock(vertices_);
  // Three vertices of three floats per triangle, so 2 triangles take 18 floats.
  const std::size_t floats = static_cast<std::size_t>(triangleCount) * 9;
  vertices_ = static_cast<float*>(vek::tess::AllocateBlock(floats * sizeof(float)));
  // The size must follow the pointer, since SetVertex relies on it alone to reject writes after a
  // failed allocation.
  vertexFloats_ = vertices_ != nullptr ? floats : 0;
}

// Takes bytes, unlike AllocateVertices: 36 bytes make room for 9 floats, or three normals. Earlier
// normals are discarded.
void CFaceTessData::AllocateNormals(int byteCount) {
  if (byteCount <= 0) return;
  vek::tess::FreeBlock(normals_);
  normals_ = static_cast<float*>(vek::tess::AllocateBlock(static_cast<std::size_t>(byteCount)));
  normalFloats_ = normals_ != nullptr ? static_cast<std::size_t>(byteCount) / sizeof(float) : 0;
}

GrowableArray<int>& CFaceTessData::GetIdentifiers() { return identifiers_; }

void CFaceTessData::SetIdentifiers(const GrowableArray<int>& identifiers) { identifiers_.CopyFrom(identifiers); }

bool CFaceTessData::HasIdentifiers() { return hasIdentifiers_; }

void CFaceTessData::SetHasIdentifiers(bool has) { hasIdentifiers_ = has; }

double CFaceTessData::GetArea() { return area_; }

void CFaceTessData::Clear() {
  vek::tess::FreeBlock(vertices_);
  vek::tess::FreeBlock(normals_);
  vertices_ = nullptr;
  normals_ = nullptr;
  vertexFloats_ = 0;
  normalFloats_ = 0;
  // The vertex count, planar flag, face normal and area stay: they describe the face, not the buffers.
  identifiers_.Free();
}

CFaceTessData* CFaceTessData::Clone() const {
  CFaceTessData* copy = new CFaceTessData(planar_, area_);
  std::copy(faceNormal_, faceNormal_ + 3, copy->faceNormal_);
  copy->hasIdentifiers_ = hasIdentifiers_;
  copy->vertexCount_ = vertexCount_;
  bool complete = copy->identifiers_.CopyFrom(identifiers_);
  if (vertexFloats_ != 0) {
    copy->vertices_ = static_cast<float*>(vek::tess::AllocateBlock(vertexFloats_ * sizeof(float)));
    if (copy->vertices_ != nullptr) {
      copy->vertexFloats_ = vertexFloats_;
      // The count is whatever was set; only the vertices the buffer holds are copied.
      const std::size_t written = std::min(vertexFloats_, 3 * static_cast<std::size_t>(std::max(vertexCount_, 0)));
      // A buffer of 18 floats with a count of 3 has 9 copied; the rest of the new block stays
      // unset.
      std::memcpy(copy->vertices_, vertices_, written * sizeof(float));
    } else {
      complete = false;
    }
  }
  if (normalFloats_ != 0) {
    copy->normals_ = static_cast<float*>(vek::tess::AllocateBlock(normalFloats_ * sizeof(float)));
    if (copy->normals_ != nullptr) {
      copy->normalFloats_ = normalFloats_;
      std::memcpy(copy->normals_, normals_, normalFloats_ * sizeof(float));
    } else {
      complete = false;
    }
  }
  if (!complete) {
    // The destructor frees whichever buffers were already allocated, so a partial copy leaves
    // nothing behind.
    delete copy;
    return nullptr;
  }
  return copy;
}
