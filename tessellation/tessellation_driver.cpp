#include "tessellation/tessellation_driver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "object_model/boost_names.h"
#include "object_model/module_log.h"
#include "tessellation/buffers.h"
#include "tessellation/tess_data.h"
#include "vek/exports.h"
#include "vek/kernel_extensions.h"
#include "vek/utils.h"

namespace {

bool SettingInMode(const TessellationParameters& parameters, int mode) {
  return parameters.toleranceSetting != nullptr && parameters.toleranceSetting->mode == mode;
}

// Floats of normal data per vertex in the data's normal buffer: 1 holds one normal per triangle.
int DataNormalStride(CTessData& data) { return data.GetFacetNormals() == 1 ? 1 : 3; }

// A collector's normal buffer: floats per vertex; a stride of 3 holds a normal per vertex, any other one per triangle.
int CollectorNormalStride(int stride) { return std::max(1, std::min(stride, 3)); }

// Appends a facet to a face record of face mode 2 when its buffers have room: normals per vertex
// (facetNormals 0) or per triangle, or none.
void WriteToFaceRecord(CFaceTessData& record, const KernelFacet& facet, bool withNormals, int facetNormals) {
  const int first = record.GetVertexCount();
  bool room = first >= 0 && first + 3 <= record.VertexCapacity();
  if (withNormals) {
    const std::size_t needed =
        facetNormals == 0 ? static_cast<std::size_t>(first + 3) * 3 : static_cast<std::size_t>(first + 3);
    room = room && needed <= record.NormalFloats();
  }
  if (!room) return;
  for (int k = 0; k < 3; ++k) {
    const float* v = facet.vertices + 3 * k;
    record.SetVertex(3 * (first + k), v[0], v[1], v[2]);
    if (withNormals && facetNormals == 0) {
      const float* n = facet.normals + 3 * k;
      record.SetNormal(3 * (first + k), n[0], n[1], n[2]);
    }
  }
  if (withNormals && facetNormals != 0)
    record.SetNormal(first, facet.facetNormal[0], facet.facetNormal[1], facet.facetNormal[2]);
  record.SetVertexCount(first + 3);
}

// Appends a facet to a collector's face record when its buffers (room: vertices) have space:
// normals per vertex (stride 3) or per triangle, or none.
void WriteToCollector(FaceTriangles& triangles, int room, const KernelFacet& facet, bool withNormals, int stride) {
  const int first = triangles.vertexCount;
  if (first + 3 > room) return;
  std::memcpy(triangles.vertices + 3 * first, facet.vertices, sizeof(facet.vertices));
  if (withNormals) {
    if (stride == 3) {
      std::memcpy(triangles.normals + 3 * first, facet.normals, sizeof(facet.normals));
    } else {
      std::memcpy(triangles.normals + first, facet.facetNormal, sizeof(facet.facetNormal));
    }
  }
  triangles.vertexCount = first + 3;
}

// A collector's record for the face, with buffers for `count` facets; `room` becomes the vertices
// they hold (0 when they could not be had).
FaceTriangles* AddCollectorRecord(CBodyTesselation& collector, const shared_ptr<IVEKTopolFace>& face, int count,
                                  int stride, int& room) {
  room = 0;
  std::unique_ptr<FaceTriangles> created(new FaceTriangles);
  created->face = face;
  collector.faces.push_back(created.get());
  FaceTriangles* triangles = created.release();
  if (count <= 0) return triangles;
  const std::size_t floats = static_cast<std::size_t>(count) * 9;
  triangles->vertices = static_cast<float*>(vek::tess::AllocateBlock(floats * sizeof(float)));
  if (collector.withNormals)
    triangles->normals = static_cast<float*>(vek::tess::AllocateBlock(
        static_cast<std::size_t>(count) * 3 * static_cast<std::size_t>(stride) * sizeof(float)));
  if (triangles->vertices != nullptr && (!collector.withNormals || triangles->normals != nullptr)) room = count * 3;
  return triangles;
}

}  // namespace

void TessellationDriver::ChooseNormalStride(TessellationParameters& parameters, CTessData* data,
                                            CBodyTesselation* collector) {
  if (data != nullptr) parameters.normalStride = data->facetNormals_ == 1 ? 1 : 3;
  if (collector != nullptr) parameters.normalStride = collector->normalStride;
}

void TessellationDriver::ComputeChordTolerance(TessellationParameters& parameters) {
  parameters.chordTolerance = (parameters.fine ? 0.005 : 0.025) * parameters.modelSize / parameters.percentDivisor;
  const ToleranceSetting* setting = parameters.toleranceSetting;
  if (setting == nullptr) return;
  if (setting->mode == eVEKToleranceLowerBound && setting->tolerance > parameters.chordTolerance)
    parameters.chordTolerance = setting->tolerance;
  if (setting->mode == eVEKToleranceFixed && setting->tolerance > 0.0) parameters.chordTolerance = setting->tolerance;
}

bool TessellationDriver::TessellateBodyList(TessellationParameters& parameters,
                                            const std::list<shared_ptr<IVEKTopolBody>>& bodies, IVEKTessData* data,
                                            CBodyTesselation* collector) {
  if (!bodies.empty() && (parameters.monitor == nullptr || !parameters.monitor->IsCancelled(0))) {
    CTessData* target = dynamic_cast<CTessData*>(data);
    if (target != nullptr) target->Unshare();
    ChooseNormalStride(parameters, target, collector);
    ComputeChordTolerance(parameters);
    std::vector<int> scratch;
    int bodyIndex = 0;
    for (const shared_ptr<IVEKTopolBody>& body : bodies) {
      if ((target != nullptr && target->tessellationMode_ != eVEKTessellationNoTriangles) || collector != nullptr) {
        if (!TessellateBody(parameters, body, target, collector, nullptr, bodyIndex, scratch)) continue;
      }
      if (target != nullptr && target->outlineMode_ == kVEKOutlineModeEdges)
        VEKTesselatorUtils::GetBodyOutLines(body, target->outlines_, target->outlineCount_, parameters.modelSize, 50);
      ++bodyIndex;
    }
  }
  parameters.toleranceSetting = nullptr;
  parameters.monitor = nullptr;
  return true;
}

bool TessellationDriver::TessellateEntryList(TessellationParameters& parameters, const std::list<BodyEntry*>& entries,
                                             IVEKTessData* data) {
  if (!entries.empty() && (parameters.monitor == nullptr || !parameters.monitor->IsCancelled(0))) {
    CTessData* target = dynamic_cast<CTessData*>(data);
    if (target != nullptr) target->Unshare();
    ChooseNormalStride(parameters, target, nullptr);
    ComputeChordTolerance(parameters);
    std::vector<int> scratch;
    int bodyIndex = 0;
    for (const BodyEntry* entry : entries) {
      if (entry == nullptr) continue;
      if (target != nullptr) {
        if (target->tessellationMode_ != eVEKTessellationNoTriangles &&
            !TessellateBody(parameters, entry->body, target, nullptr, entry, bodyIndex, scratch))
          continue;
        if (target->outlineMode_ == kVEKOutlineModeEdges)
          VEKTesselatorUtils::GetBodyOutLines(entry->body, target->outlines_, target->outlineCount_,
                                              parameters.modelSize, 50);
      }
      ++bodyIndex;
    }
  }
  parameters.toleranceSetting = nullptr;
  parameters.monitor = nullptr;
  return true;
}

bool TessellationDriver::TessellateBody(TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body,
                                        CTessData* data, CBodyTesselation* collector, const BodyEntry* entry,
                                        int bodyIndex, std::vector<int>& scratch) {
  const int startVertices = data != nullptr ? data->vertexCount_ : 0;
  int facetCount = 0;
  // The kernel computes normals when any container wants them.
  const bool dataNormals = data != nullptr && data->tessellationMode_ == eVEKTessellationTrianglesAndNormals;
  bool withNormals = data != nullptr ? dataNormals : true;
  if (collector != nullptr) withNormals = collector->withNormals || dataNormals;
  // A setting that learns the tolerance keeps only the facet count: no normals for facets that go.
  if (SettingInMode(parameters, eVEKToleranceLowerBound)) withNormals = false;
  if (parameters.monitor != nullptr && parameters.monitor->IsCancelled(0)) return false;
  if (!body) return true;

  shared_ptr<IVEKTopolTessellator> tessellator;
  AdaptiveTessellate(parameters, body, withNormals, tessellator, facetCount, bodyIndex);
  if (collector != nullptr && SettingInMode(parameters, eVEKToleranceLowerBound)) {
    collector->chordTolerance = parameters.chordTolerance;
    return true;
  }
  CheckFacetCounts(body, tessellator, facetCount);
  // Without a tessellation no triangle can follow, so nothing is reserved for them.
  if (tessellator) ReserveTriangles(parameters, data, facetCount);
  CollectFaces(parameters, body, tessellator, data, collector, entry, bodyIndex, scratch);
  if (collector != nullptr) collector->chordTolerance = parameters.chordTolerance;
  if (data != nullptr && data->faceMode_ == eVEKFaceModeBodyBuffers && data->vertexCount_ == startVertices)
    vek::LogMessage(eVEKLogDiagnostic, L"Body has no triangles; iBody = %d\n", bodyIndex);
  return true;
}

TessellationDriver::TryOutcome TessellationDriver::TryTessellate(const TessellationParameters& parameters,
                                                                 const shared_ptr<IVEKTopolBody>& body,
                                                                 bool withNormals, int attempt,
                                                                 shared_ptr<IVEKTopolTessellator>& tessellator,
                                                                 int& facetCount, int bodyIndex) {
  vek_long created = 0;
  try {
    created = body->CreateTessellator(tessellator);
  } catch (...) {
    return TryOutcome::kGiveUp;
  }
  // A kernel that declines to create a tessellator, or rejects a setting, uses up a try:
  // otherwise a kernel that keeps declining would never let the loop end.
  if (created != VEK_OK || !tessellator) return TryOutcome::kRetry;
  if (withNormals && tessellator->SetComputeNormals(true) != VEK_OK) return TryOutcome::kRetry;
  if (parameters.tessellatorOptionEnabled) tessellator->SetOption(true, parameters.tessellatorOptionValue);
  // A tessellation over the limit is only counted, so a kernel that can may stop it there.
  const int limit = CoarseningLimit(parameters, attempt);
  if (limit > 0) {
    const shared_ptr<IVEKTopolFacetLimit> facetLimit = VEKKernelExtension<IVEKTopolFacetLimit>(tessellator);
    if (facetLimit) facetLimit->SetFacetLimit(limit);
  }
  if (tessellator->SetSurfaceTolerance(parameters.chordTolerance) != VEK_OK ||
      tessellator->SetCurveTolerance(parameters.chordTolerance) != VEK_OK)
    return TryOutcome::kRetry;
  bool ok = true;
  vek_long result = VEK_OK;
  try {
    result = tessellator->Tessellate(ok);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    vek::LogMessage(eVEKLogDiagnostic, L"pTess->Tessellate Failed or Crashed; iBody = %d\n", bodyIndex);
    return TryOutcome::kRetryCoarser;
  }
  if (result != VEK_OK) return TryOutcome::kGiveUp;
  // A failed query still leaves its count: a setting in mode 1 records the tolerance when it is above 0.
  if (tessellator->GetFacetCount(facetCount) != VEK_OK || facetCount <= 0) {
    vek::LogMessage(eVEKLogDiagnostic, L"pTess->GetFacetCount return 0; iBody = %d\n", bodyIndex);
    return TryOutcome::kGiveUp;
  }
  if (limit == 0 || facetCount <= limit) return TryOutcome::kAccepted;
  if (!parameters.fine) vek::LogMessage(eVEKLogDiagnostic, L"count>200000 && iTry<4; iBody = %d\n", bodyIndex);
  return TryOutcome::kRetryCoarser;
}

int TessellationDriver::CoarseningLimit(const TessellationParameters& parameters, int attempt) {
  if (SettingInMode(parameters, eVEKToleranceFixed)) return 0;
  // Fine mode coarsens the first try above the usual count and later ones only above the larger one.
  if (parameters.fine) return attempt < 1 ? kMaxFacets : attempt < 4 ? kMaxFineFacets : 0;
  return attempt < 4 ? kMaxFacets : 0;
}

bool TessellationDriver::AdaptiveTessellate(TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body,
                                            bool withNormals, shared_ptr<IVEKTopolTessellator>& tessellator,
                                            int& facetCount, int bodyIndex) {
  const double factor = parameters.fine ? 5.0 : 2.0;
  const double entryTolerance = parameters.chordTolerance;
  TryOutcome outcome = TryOutcome::kRetry;
  for (int attempt = 0; attempt < kMaxTries && (outcome == TryOutcome::kRetry || outcome == TryOutcome::kRetryCoarser);
       ++attempt) {
    tessellator.reset();
    outcome = TryTessellate(parameters, body, withNormals, attempt, tessellator, facetCount, bodyIndex);
    if (outcome == TryOutcome::kRetryCoarser) parameters.chordTolerance *= factor;
  }
  if (outcome != TryOutcome::kAccepted) tessellator.reset();

  ToleranceSetting* setting = parameters.toleranceSetting;
  if (setting != nullptr && setting->mode == eVEKToleranceLowerBound && facetCount > 0) {
    if (parameters.chordTolerance > setting->tolerance) setting->tolerance = parameters.chordTolerance;
    tessellator.reset();
    return true;
  }
  if (!tessellator) {
    vek::LogMessage(eVEKLogDiagnostic, L"pTess==NULL; iBody = %d\n", bodyIndex);
    parameters.chordTolerance = entryTolerance;
    return false;
  }
  return true;
}

void TessellationDriver::CheckFacetCounts(const shared_ptr<IVEKTopolBody>& body,
                                          const shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount) {
  if (!tessellator || !body) return;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  body->GetFaces(faces);
  long long sum = 0;
  for (const shared_ptr<IVEKTopolFace>& face : faces) {
    int count = 0;
    tessellator->GetFaceFacets(face, count, nullptr);
    if (count > 0) sum += count;
  }
  if (sum != facetCount)
    vek::LogMessage(eVEKLogDiagnostic, L"ERROR : tess triangles count not equal to sum of faces triangles count\n");
  facetCount = static_cast<int>(std::min<long long>(std::max<long long>(sum, facetCount), INT_MAX));
}

void TessellationDriver::ReserveTriangles(TessellationParameters& /*parameters*/, CTessData* data, int triangleCount) {
  if (data == nullptr || data->faceMode_ != eVEKFaceModeBodyBuffers) return;
  data->ReserveTriangles(triangleCount, data->tessellationMode_ == eVEKTessellationTrianglesAndNormals,
                         DataNormalStride(*data));
}

void TessellationDriver::CollectFaces(TessellationParameters& parameters, const shared_ptr<IVEKTopolBody>& body,
                                      const shared_ptr<IVEKTopolTessellator>& tessellator, CTessData* data,
                                      CBodyTesselation* collector, const BodyEntry* entry, int bodyIndex,
                                      std::vector<int>& scratch) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  body->GetFaces(faces);
  const bool bodyLevel = data != nullptr && data->faceMode_ == eVEKFaceModeBodyBuffers;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const int faceIndex = static_cast<int>(i);
    const int before = bodyLevel ? data->vertexCount_ : 0;
    CollectFace(parameters, faces[i], tessellator, data, collector, entry, bodyIndex, faceIndex, scratch);
    if (bodyLevel && data->vertexCount_ == before)
      vek::LogMessage(eVEKLogDiagnostic, L"Face has no triangles; iBody = %d; iFace = %d\n", bodyIndex, faceIndex);
  }
}

CFaceTessData* TessellationDriver::AddFaceRecord(CTessData& data, const shared_ptr<IVEKTopolFace>& face,
                                                 const BodyEntry* entry, int count, const double normal[3]) {
  const bool planar = normal[0] != 0.0 || normal[1] != 0.0 || normal[2] != 0.0;
  double area = 0.0;
  if (face) face->GetArea(area);
  std::unique_ptr<CFaceTessData> created(new CFaceTessData(planar, area));
  if (entry != nullptr) {
    created->SetIdentifiers(entry->identifiers);
    created->SetHasIdentifiers(entry->identifiers.count > 0 && entry->identifiers.data[0] != -1);
  }
  if (planar)
    created->SetFaceNormal(static_cast<float>(normal[0]), static_cast<float>(normal[1]), static_cast<float>(normal[2]));
  created->AllocateVertices(count);
  // A planar face gives its face normal instead of per-vertex normals.
  if (data.tessellationMode_ == eVEKTessellationTrianglesAndNormals && !planar && count > 0) {
    const long long bytes = static_cast<long long>(DataNormalStride(data)) * count * 12;
    if (bytes <= INT_MAX) created->AllocateNormals(static_cast<int>(bytes));
  }
  return data.AppendFace(created.get()) ? created.release() : nullptr;
}

void TessellationDriver::WriteToBodyBuffers(CTessData& data, const KernelFacet& facet) {
  if (data.tessellationMode_ != eVEKTessellationTrianglesAndNormals) {
    data.AppendTriangle(facet.vertices, nullptr, 0);
  } else if (data.facetNormals_ == 0) {
    data.AppendTriangle(facet.vertices, facet.normals, 9);
  } else {
    data.AppendTriangle(facet.vertices, facet.facetNormal, 3);
  }
}

bool TessellationDriver::ReadFacet(const shared_ptr<IVEKTopolTessellator>& tessellator, int number, bool withNormals,
                                   KernelFacet& facet) {
  int corners = 0;
  if (tessellator->GetFacetVertices(number, corners, nullptr) != 0 || corners == 0) return false;
  if (corners != 3) {
    vek::LogMessage(eVEKLogDiagnostic, L"fin_count=%d\n", corners);
    return false;
  }
  int vertices[3] = {0, 0, 0};
  if (tessellator->GetFacetVertices(number, corners, vertices) != 0 || corners != 3) return false;
  double sum[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k) {
    int point = 0;
    double xyz[3] = {0.0, 0.0, 0.0};
    if (tessellator->GetVertexPoint(vertices[k], point) != 0 || tessellator->GetPointCoordinates(point, xyz) != 0)
      return false;
    double nrm[3] = {0.0, 0.0, 0.0};
    if (withNormals && tessellator->GetPointNormal(point, nrm) != 0) return false;
    for (int c = 0; c < 3; ++c) {
      facet.vertices[3 * k + c] = static_cast<float>(xyz[c]);
      facet.normals[3 * k + c] = static_cast<float>(nrm[c]);
      sum[c] += nrm[c];
    }
  }
  for (int c = 0; c < 3; ++c) facet.facetNormal[c] = static_cast<float>(sum[c] / 3.0);
  return true;
}

void TessellationDriver::CollectFace(TessellationParameters& parameters, const shared_ptr<IVEKTopolFace>& face,
                                     const shared_ptr<IVEKTopolTessellator>& tessellator, CTessData* data,
                                     CBodyTesselation* collector, const BodyEntry* entry, int bodyIndex, int faceIndex,
                                     std::vector<int>& scratch) {
  int count = 0;
  if (!tessellator || !face || tessellator->GetFaceFacets(face, count, nullptr) != 0 || count <= 0) {
    count = 0;
    vek::LogMessage(eVEKLogDiagnostic, L"GetFaceFacets return 0; iBody = %d; iFace = %d\n", bodyIndex, faceIndex);
  }
  double normal[3] = {0.0, 0.0, 0.0};
  if (face) face->GetPlaneNormal(normal);

  // Every face gets its records, also a face without facets, so that they follow the kernel's face order.
  CFaceTessData* record = nullptr;
  if (data != nullptr && data->faceMode_ == eVEKFaceModeFaceRecords)
    record = AddFaceRecord(*data, face, entry, count, normal);
  const bool recordNormals =
      record != nullptr && !record->IsPlanar() && data->tessellationMode_ == eVEKTessellationTrianglesAndNormals;
  FaceTriangles* triangles = nullptr;
  int collectorRoom = 0;
  const int collectorStride = CollectorNormalStride(parameters.normalStride);
  if (collector != nullptr) triangles = AddCollectorRecord(*collector, face, count, collectorStride, collectorRoom);
  const bool collectorNormals = collector != nullptr && collector->withNormals;

  if (!tessellator || count == 0) return;
  // The list's result code is not looked at, as for the count: what the kernel listed is used, and
  // places it left unwritten keep -1 and name no facet.
  scratch.assign(static_cast<std::size_t>(count), -1);
  int listed = count;
  tessellator->GetFaceFacets(face, listed, scratch.data());
  const int facets = std::min(count, std::max(listed, 0));

  const bool bodyLevel = data != nullptr && data->faceMode_ == eVEKFaceModeBodyBuffers;
  const bool bodyLevelNormals = bodyLevel && data->tessellationMode_ == eVEKTessellationTrianglesAndNormals;
  const bool needNormals = bodyLevelNormals || recordNormals || collectorNormals;
  KernelFacet facet;
  for (int f = 0; f < facets; ++f) {
    const int number = scratch[static_cast<std::size_t>(f)];
    // A facet whose queries fail part-way reaches no container.
    if (number < 0 || !ReadFacet(tessellator, number, needNormals, facet)) continue;
    if (bodyLevel) WriteToBodyBuffers(*data, facet);
    if (record != nullptr) WriteToFaceRecord(*record, facet, recordNormals, data->facetNormals_);
    if (triangles != nullptr)
      WriteToCollector(*triangles, collectorRoom, facet, collectorNormals, parameters.normalStride);
  }
}
