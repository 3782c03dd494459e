// CBodyTesselator: bodies, an edge and settings turned into triangles through the driver.
#pragma once

#include <list>
#include <map>

#include <boost/smart_ptr/owner_less.hpp>

#include "object_model/boost_names.h"
#include "tessellation/tessellation_driver.h"
#include "vek/tessellation.h"

// Collects bodies, entries, one edge and settings, and turns them into triangles or edge points
// when a Tessellate method is called. Inputs and settings come first, since MakeParameters reads
// the stored values anew for each run. Whole bodies come out as flat float arrays or go into the
// caller's collector or data object. Face by face, TessellateFaces has to fill the cache before
// GetFaceTriangles can read from it.
class CBodyTesselator final : public IVEKBodyTesselator, public CVEKAPIBaseClass<CBodyTesselator> {
 public:
  CBodyTesselator();
  ~CBodyTesselator();
  CBodyTesselator(const CBodyTesselator&) = delete;
  CBodyTesselator& operator=(const CBodyTesselator&) = delete;

  vek_long GetInterface(boost::any& target) override;
  boost::any GetProxiedObject() override;
  boost::any GetProxyContext() override;
  vek_long SetTolerance(double size) override;
  vek_long SetNormalOptions(const bool& withNormals, const bool& perTriangle) override;
  vek_long SetFineTessellation(const bool& fine) override;
  vek_long SetToleranceSetting(ToleranceSetting* setting) override;
  vek_long SetMonitor(ITessellationMonitor* monitor) override;
  vek_long SetTessellatorOption(bool enabled, int value) override;
  vek_long AddEntry(BodyEntry* entry) override;
  vek_long AddBody(const shared_ptr<IVEKTopolBody>& body) override;
  vek_long SetEdge(const shared_ptr<IVEKTopolEdge>& edge) override;
  vek_long TessellateBodies(vek_shared_array<float>& vertices, vek_shared_array<float>& normals) override;
  vek_long TessellateEdge(vek_shared_array<double>& points) override;
  vek_long TessellateFaces(const shared_ptr<IVEKTopolBody>& body, int& faceCount, double& chordTolerance) override;
  vek_long GetFaceTriangles(const shared_ptr<IVEKTopolBody>& body, int index, vek_shared_array<float>& vertices,
                            vek_shared_array<float>& normals, shared_ptr<IVEKTopolFace>& face) override;
  vek_long TessellateToFaces(CBodyTesselation* collector) override;
  vek_long TessellateToData(const shared_ptr<IVEKTessData>& data) override;

  double GetModelSize() const { return modelSize_; }

 private:
  // Computes the model size from the bodies when none is set yet.
  void EnsureModelSize();
  TessellationParameters MakeParameters() const;

  using FaceCache =
      std::map<shared_ptr<IVEKTopolBody>, shared_ptr<CBodyTesselation>, boost::owner_less<shared_ptr<IVEKTopolBody>>>;

  std::list<shared_ptr<IVEKTopolBody>> bodies_;
  // Plain pointers that the destructor does not delete, so each entry must outlive the last run
  // that reads it.
  std::list<BodyEntry*> entries_;
  // Ordered by ownership, so two handles sharing one owner find the same record even if their
  // stored pointers differ.
  FaceCache faceCache_;
  shared_ptr<IVEKTopolEdge> edge_;
  shared_ptr<IVEKTessData> tessellationData_;
  bool withNormals_ = true;
  // Normal floats per vertex: 3, or 1 when three vertices share their triangle's normal.
  int normalStride_ = 3;
  ToleranceSetting* toleranceSetting_ = nullptr;
  ITessellationMonitor* monitor_ = nullptr;
  // 0 means not set, which makes the next run measure the bodies.
  double modelSize_ = 0.0;
  bool fine_ = false;
  bool tessellatorOptionEnabled_ = false;
  int tessellatorOptionValue_ = 1;
};
