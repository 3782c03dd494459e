// Tessellation for display: containers, the body tessellator and their records.
#pragma once

#include <cstdlib>
#include <list>
#include <vector>

#include "vek/kernel.h"

// A small growable array of plain values in a malloc block. Growing to n
// elements beyond the capacity takes n + n/64 when n/64 exceeds 10, else n + 10.
template <class T>
struct GrowableArray {
  int count = 0;
  T* data = nullptr;
  int capacity = 0;

  GrowableArray() = default;
  GrowableArray(const GrowableArray& other) { CopyFrom(other); }
  GrowableArray& operator=(const GrowableArray& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~GrowableArray() { Free(); }

  // Makes room for n elements; false (and the array empty) when the allocation fails.
  bool Reserve(int n) {
    if (n <= capacity) return true;
    const int step = (n >> 6) > 10 ? (n >> 6) : 10;
    const int grown = n + step;
    void* block = std::realloc(data, static_cast<std::size_t>(grown) * sizeof(T));
    if (block == nullptr) {
      Free();
      return false;
    }
    data = static_cast<T*>(block);
    capacity = grown;
    return true;
  }
  bool Append(const T& value) {
    if (!Reserve(count + 1)) return false;
    data[count++] = value;
    return true;
  }
  // Replaces the content with other's elements; on a failed allocation the array ends empty.
  bool CopyFrom(const GrowableArray& other) {
    count = 0;
    if (other.count > 0) {
      if (!Reserve(other.count)) return false;
      for (int i = 0; i < other.count; ++i) data[i] = other.data[i];
    }
    count = other.count;
    return true;
  }
  void Free() {
    std::free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
  }
};

class IVEKFaceTessData;

// Values of IVEKTessData's tessellation mode.
enum eVEKTessellationMode : int {
  eVEKTessellationNoTriangles = 0,  // outlines only
  eVEKTessellationTriangles = 1,
  eVEKTessellationTrianglesAndNormals = 2,
};

// Values of IVEKTessData's face mode; other values store no triangles.
enum eVEKFaceMode : int {
  eVEKFaceModeBodyBuffers = 0,  // all triangles in the body-level buffers
  eVEKFaceModeFaceRecords = 2,  // one face record per kernel face
};

// The outline mode that asks for the outlines of the bodies' edges.
constexpr int kVEKOutlineModeEdges = 1;

// The result container of a tessellation: triangles (three vertices each, no index buffer),
// optional normals, optional per-face records and optional outline segments, in malloc blocks
// that the container owns and the host reads in place.
class VEK_INTERFACE IVEKTessData : public IVEKUnknown {
 public:
  // Modes, vertex and outline counts to 0 and buffer pointers to null, releasing nothing.
  virtual void Initialize() = 0;
  // Releases this container's share of the buffers and face records.
  virtual void Clear() = 0;
  virtual bool HasData() = 0;
  // Shares the source's buffers and face records; the source must come from CreateTessData.
  virtual IVEKTessData& CopyFrom(IVEKTessData& source) = 0;
  // Fills the body-level buffers from a block of vertexCount * 3 floats and then outlineCount * 6 floats.
  virtual void SetData(int vertexCount, int outlineCount, const void* data) = 0;
  // 0: outlines only; 1: triangles; 2: triangles with normals.
  virtual void SetTessellationMode(int mode) = 0;
  // 1: outlines of the bodies' edges.
  virtual void SetOutlineMode(int mode) = 0;
  // 0: body-level buffers; 2: one face record per kernel face; other values store no triangles.
  virtual void SetFaceMode(int mode) = 0;
  // 1: one normal per triangle; 0: one per vertex.
  virtual void SetFacetNormals(int perFacet) = 0;
  virtual int GetTessellationMode() = 0;
  virtual int GetOutlineMode() = 0;
  virtual int GetFaceMode() = 0;
  virtual int GetFacetNormals() = 0;
  virtual int GetFaceCount() = 0;
  // The face record at index, or null; valid until the next Clear.
  virtual IVEKFaceTessData* GetFaceData(int index) = 0;
  virtual int GetVertexCount() = 0;
  virtual const float* GetVertices() = 0;
  virtual const float* GetNormals() = 0;
  virtual vek_long GetOutlineCount() = 0;
  // Six floats per segment: start x, y, z, end x, y, z.
  virtual const float* GetOutlines() = 0;
  virtual ~IVEKTessData() = default;
};

// The triangles of one face inside an IVEKTessData; owned by that container.
class VEK_INTERFACE IVEKFaceTessData : public IVEKUnknown {
 public:
  // Planar: the face normal (3 floats); otherwise the normal buffer.
  virtual const float* GetNormals() = 0;
  virtual void SetFaceNormal(float x, float y, float z) = 0;
  virtual bool IsPlanar() = 0;
  virtual int GetVertexCount() = 0;
  // Stored as given, also beyond what the vertex buffer holds: the writer of the buffer sets it.
  virtual void SetVertexCount(int count) = 0;
  virtual const float* GetVertices() = 0;
  // Writes x, y, z at float positions first .. first + 2 (first counts floats).
  virtual void SetVertex(int first, float x, float y, float z) = 0;
  virtual void SetNormal(int first, float x, float y, float z) = 0;
  // Vertex buffer for triangleCount * 9 floats; the vertex count stays.
  virtual void AllocateVertices(int triangleCount) = 0;
  // Normal buffer of byteCount bytes.
  virtual void AllocateNormals(int byteCount) = 0;
  virtual GrowableArray<int>& GetIdentifiers() = 0;
  virtual void SetIdentifiers(const GrowableArray<int>& identifiers) = 0;
  virtual bool HasIdentifiers() = 0;
  virtual void SetHasIdentifiers(bool has) = 0;
  virtual double GetArea() = 0;
  // Frees the buffers and the identifiers; keeps the vertex count, planar flag, normal and area.
  virtual void Clear() = 0;

 protected:
  ~IVEKFaceTessData() = default;
};

// Values of ToleranceSetting::mode; other values have no effect.
enum eVEKToleranceMode : int {
  eVEKToleranceFixed = 0,
  eVEKToleranceLowerBound = 1,
};

// The record through which a caller shares one chord tolerance between runs. Mode 0 with a
// tolerance above 0 fixes the tolerance (and forbids coarsening for the triangle count); mode 1
// makes it a lower bound that each run raises to the tolerance its bodies needed.
struct ToleranceSetting {
  int mode = 0;
  double tolerance = 0.0;
};

// A cancel callback that the tessellation asks before each body (stage 0).
class VEK_INTERFACE ITessellationMonitor {
 public:
  virtual bool IsCancelled(int stage) = 0;

 protected:
  ~ITessellationMonitor() = default;
};

// The triangles of one face: three vertices of x, y, z per triangle, malloc blocks owned here.
struct VEK_EXPORT FaceTriangles {
  boost::shared_ptr<IVEKTopolFace> face;
  int vertexCount = 0;
  float* vertices = nullptr;
  // 3 * normalStride floats per triangle when normals are collected.
  float* normals = nullptr;

  FaceTriangles() = default;
  FaceTriangles(const FaceTriangles&) = delete;
  FaceTriangles& operator=(const FaceTriangles&) = delete;
  ~FaceTriangles() {
    std::free(vertices);
    std::free(normals);
  }
};

// A body's triangles face by face, in the kernel's face order.
struct VEK_EXPORT CBodyTesselation {
  std::vector<FaceTriangles*> faces;  // owned
  double chordTolerance = 0.0;        // the tolerance the body was finally tessellated with
  bool withNormals = true;
  int normalStride = 3;  // 3: a normal per vertex; 1: a normal per triangle

  CBodyTesselation() = default;
  CBodyTesselation(const CBodyTesselation&) = delete;
  CBodyTesselation& operator=(const CBodyTesselation&) = delete;
  ~CBodyTesselation() {
    for (FaceTriangles* face : faces) delete face;
  }
};

// A host's body with identifiers that every face record of the body receives.
struct BodyEntry {
  boost::shared_ptr<IVEKTopolBody> body;
  GrowableArray<int> identifiers;
};

class VEK_INTERFACE IVEKProxyObject : public IVEKUnknown {
 public:
  virtual boost::any GetProxiedObject() = 0;
  virtual boost::any GetProxyContext() = 0;

 protected:
  ~IVEKProxyObject() = default;
};

// Turns kernel bodies into triangles through the adaptive tessellation.
class VEK_INTERFACE IVEKBodyTesselator : public IVEKProxyObject {
 public:
  // 0.0: the model size becomes the diagonal of the bodies' box; otherwise the given size.
  virtual vek_long SetTolerance(double size) = 0;
  virtual vek_long SetNormalOptions(const bool& withNormals, const bool& perTriangle) = 0;
  virtual vek_long SetFineTessellation(const bool& fine) = 0;
  // Caller-owned; null allowed.
  virtual vek_long SetToleranceSetting(ToleranceSetting* setting) = 0;
  // Caller-owned; null allowed.
  virtual vek_long SetMonitor(ITessellationMonitor* monitor) = 0;
  virtual vek_long SetTessellatorOption(bool enabled, int value) = 0;
  // Caller-owned; must outlive the tessellator's use of it. 3 for null.
  virtual vek_long AddEntry(BodyEntry* entry) = 0;
  virtual vek_long AddBody(const boost::shared_ptr<IVEKTopolBody>& body) = 0;
  virtual vek_long SetEdge(const boost::shared_ptr<IVEKTopolEdge>& edge) = 0;
  // All triangles of all bodies: 9 floats per triangle, normals per vertex (3) or per triangle (1).
  virtual vek_long TessellateBodies(vek_shared_array<float>& vertices, vek_shared_array<float>& normals) = 0;
  // The edge's polyline (x, y, z per point).
  virtual vek_long TessellateEdge(vek_shared_array<double>& points) = 0;
  // Tessellates the bodies face by face once and reports the face count and tolerance of one body.
  virtual vek_long TessellateFaces(const boost::shared_ptr<IVEKTopolBody>& body, int& faceCount,
                                   double& chordTolerance) = 0;
  // Face `index` (from 1) of a body tessellated by TessellateFaces.
  virtual vek_long GetFaceTriangles(const boost::shared_ptr<IVEKTopolBody>& body, int index,
                                    vek_shared_array<float>& vertices, vek_shared_array<float>& normals,
                                    boost::shared_ptr<IVEKTopolFace>& face) = 0;
  virtual vek_long TessellateToFaces(CBodyTesselation* collector) = 0;
  // All bodies (or, without bodies, all entries) into the caller's container, as its modes say.
  virtual vek_long TessellateToData(const boost::shared_ptr<IVEKTessData>& data) = 0;

 protected:
  ~IVEKBodyTesselator() = default;
};
