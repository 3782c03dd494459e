// CFaceTessData: the triangles of one face inside a CTessData.
#pragma once

#include <cstddef>

#include "vek/tessellation.h"

class CFaceTessData final : public IVEKFaceTessData, public CVEKAPIBaseClass<CFaceTessData> {
 public:
  // A record as the driver creates it: no triangles, no buffers, no identifiers.
  CFaceTessData(bool planar, double area);
  ~CFaceTessData();
  CFaceTessData(const CFaceTessData&) = delete;
  CFaceTessData& operator=(const CFaceTessData&) = delete;

  // No handle ever owns a face record, so asking for an interface ends in boost::bad_weak_ptr.
  vek_long GetInterface(boost::any& target) override;
  const float* GetNormals() override;
  void SetFaceNormal(float x, float y, float z) override;
  bool IsPlanar() override;
  int GetVertexCount() override;
  void SetVertexCount(int count) override;
  const float* GetVertices() override;
  void SetVertex(int first, float x, float y, float z) override;
  void SetNormal(int first, float x, float y, float z) override;
  void AllocateVertices(int triangleCount) override;
  void AllocateNormals(int byteCount) override;
  GrowableArray<int>& GetIdentifiers() override;
  void SetIdentifiers(const GrowableArray<int>& identifiers) override;
  bool HasIdentifiers() override;
  void SetHasIdentifiers(bool has) override;
  double GetArea() override;
  void Clear() override;

  // Vertices the vertex buffer can hold.
  int VertexCapacity() const { return static_cast<int>(vertexFloats_ / 3); }
  // Floats the normal buffer holds.
  std::size_t NormalFloats() const { return normalFloats_; }
  // A copy with buffers of its own; null when an allocation fails.
  CFaceTessData* Clone() const;

 private:
  bool planar_;
  float faceNormal_[3] = {0.0f, 0.0f, 0.0f};
  int vertexCount_ = 0;
  float* vertices_ = nullptr;
  float* normals_ = nullptr;
  GrowableArray<int> identifiers_;
  bool hasIdentifiers_ = false;
  double area_;
  // Sizes of the two buffers in floats, so that no write leaves them.
  std::size_t vertexFloats_ = 0;
  std::size_t normalFloats_ = 0;
};
