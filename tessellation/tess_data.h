// CTessData: the result container of a tessellation.
#pragma once

#include <cstddef>

#include "object_model/boost_names.h"
#include "tessellation/face_tess_data.h"
#include "vek/tessellation.h"

class CTessData : public IVEKTessData, public CVEKAPIBaseClass<CTessData> {
 public:
  CTessData();
  ~CTessData() override;
  CTessData(const CTessData&) = delete;
  CTessData& operator=(const CTessData&) = delete;

  vek_long GetInterface(boost::any& target) override;
  void Initialize() override;
  void Clear() override;
  bool HasData() override;
  IVEKTessData& CopyFrom(IVEKTessData& source) override;
  void SetData(int vertexCount, int outlineCount, const void* data) override;
  void SetTessellationMode(int mode) override;
  void SetOutlineMode(int mode) override;
  void SetFaceMode(int mode) override;
  void SetFacetNormals(int perFacet) override;
  int GetTessellationMode() override;
  int GetOutlineMode() override;
  int GetFaceMode() override;
  int GetFacetNormals() override;
  int GetFaceCount() override;
  IVEKFaceTessData* GetFaceData(int index) override;
  int GetVertexCount() override;
  const float* GetVertices() override;
  const float* GetNormals() override;
  vek_long GetOutlineCount() override;
  const float* GetOutlines() override;

  // Floats the normal buffer holds.
  std::size_t NormalFloats() const { return normalFloats_; }
  // Whether other containers share this one's buffers and face records.
  bool IsShared() const { return *shareCount_ > 1; }

  // The writers of the tessellation driver and the display primitives.

  // Before a write: gives this container buffers and face records of its own when it shares them
  // with others, so the others never see the write. When memory runs out the container gives up
  // its share and ends empty (modes kept); false then.
  bool Unshare();
  // Appends a face record; false (and the record left to the caller) when the list cannot grow.
  bool AppendFace(CFaceTessData* face);
  // Makes room for `triangles` more triangles in the body-level buffers; normals with
  // `normalStride` floats per vertex when `withNormals`. Counts never change here.
  void ReserveTriangles(int triangles, bool withNormals, int normalStride);
  // Appends one triangle (9 floats) with its normals: 9 floats per vertex, 3 per triangle, or none.
  // False when the buffers have no room; then nothing is written.
  bool AppendTriangle(const float* vertices, const float* normals, int normalFloats);
  // Replaces the vertex and normal buffers by the given blocks of `vertexCount` vertices, which the
  // container then owns.
  void ReplaceTriangles(float* vertices, float* normals, int vertexCount, std::size_t normalFloats);
  // Appends the outline segments of the body's edges to the outline buffer, as
  // VEKTesselatorUtils::GetBodyOutLines makes them with this tolerance and limit.
  void AppendBodyOutlines(const shared_ptr<IVEKTopolBody>& body, double tolerance, vek_long limit);

 private:
  // Gives up this container's share: frees everything when it was the last, else only drops the pointers.
  void ReleaseShare();
  // Frees the buffers and deletes the face records.
  void FreeContent();
  // Forgets buffers and records without freeing them (another container frees them).
  void DropContent();

  unsigned int* shareCount_;
  GrowableArray<CFaceTessData*> faces_;
  int vertexCount_ = 0;
  float* vertices_ = nullptr;
  float* normals_ = nullptr;
  vek_long outlineCount_ = 0;
  float* outlines_ = nullptr;
  int tessellationMode_ = 0;
  int outlineMode_ = 0;
  int faceMode_ = 0;
  int facetNormals_ = 0;
  // Room in the body-level buffers: vertices of the vertex buffer, floats of the normal buffer.
  int vertexCapacity_ = 0;
  std::size_t normalFloats_ = 0;
};
