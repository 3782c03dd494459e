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

// The segment limit handed with a body's outlines.
constexpr vek_long kOutlineLimit = 50;

// One facet's three corners as read from the kernel, before it goes into any container.
struct KernelFacet {
  float vertices[9];
  float normals[9];
  float facetNormal[3];  // the plain average of the three vertex normals
};

// The body a list element stands for: a body itself, or an entry's body; none for a null entry.
const shared_ptr<IVEKTopolBody>* BodyOf(const shared_ptr<IVEKTopolBody>& body) { return &body; }
const shared_ptr<IVEKTopolBody>* BodyOf(const BodyEntry* entry) { return entry != nullptr ? &entry->body : nullptr; }
// The entry whose identifiers the element's face records get: none for a plain body.
const BodyEntry* EntryOf(const shared_ptr<IVEKTopolBody>& /*body*/) { return nullptr; }
const BodyEntry* EntryOf(const BodyEntry* entry) { return entry; }

// Floats of normal data per vertex in the data's normal buffer: 1 holds one normal per triangle.
int DataNormalStride(CTessData& data) { return data.GetFacetNormals() == 1 ? 1 : 3; }

// A collector's normal buffer: floats per vertex; a stride of 3 holds a normal per vertex, any other one per triangle.
int CollectorNormalStride(int stride) { return std::max(1, std::min(stride, 3)); }

// Reads one facet's corners (and normals when asked); false, after logging a facet that is no
// triangle, when it has not three corners or a query fails.
bool ReadFacet(const shared_ptr<IVEKTopolTessellator>& tessellator, int number, bool withNormals, KernelFacet& facet) {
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

// Appends a facet to the body-level buffers: normals per vertex (facetNormals 0) or per triangle, or none.
void WriteToBodyBuffers(CTessData& data, const KernelFacet& facet, bool withNormals, int facetNormals) {
  if (!withNormals) {
    data.AppendTriangle(facet.vertices, nullptr, 0);
  } else if (facetNormals == 0) {
    data.AppendTriangle(facet.vertices, facet.normals, 9);
  } else {
    data.AppendTriangle(facet.vertices, facet.facetNormal, 3);
  }
}

// A face record of face mode 2 for a face of `count` facets, appended to the data; null when the
// face list cannot grow. A face with a plane normal is planar and gets no normal buffer; other faces
// get one of `normalStride` floats per vertex when `withNormals`.
CFaceTessData* AddFaceRecord(CTessData& data, const shared_ptr<IVEKTopolFace>& face, const BodyEntry* entry, int count,
                             const double normal[3], bool withNormals, int normalStride) {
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
  if (withNormals && !planar && count > 0) {
    const long long bytes = static_cast<long long>(normalStride) * count * 12;
    if (bytes <= INT_MAX) created->AllocateNormals(static_cast<int>(bytes));
  }
  return data.AppendFace(created.get()) ? created.release() : nullptr;
}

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

}  // namespace

TessellationDriver::TessellationDriver(const TessellationParameters& parameters, IVEKTessData* data,
                                       CBodyTesselation* collector)
    : parameters_(parameters), data_(dynamic_cast<CTessData*>(data)), collector_(collector) {}

template <class List>
bool TessellationDriver::TessellateList(const List& list) {
  if (!list.empty() && !Cancelled()) {
    if (data_ != nullptr) data_->Unshare();
    ChooseNormalStride();
    ComputeChordTolerance();
    bodyIndex_ = 0;
    for (const auto& element : list) {
      const shared_ptr<IVEKTopolBody>* body = BodyOf(element);
      if (body == nullptr) continue;
      if ((data_ != nullptr && data_->GetTessellationMode() != eVEKTessellationNoTriangles) || collector_ != nullptr) {
        if (!TessellateBody(*body, EntryOf(element))) continue;
      }
      if (data_ != nullptr && data_->GetOutlineMode() == kVEKOutlineModeEdges)
        data_->AppendBodyOutlines(*body, parameters_.modelSize, kOutlineLimit);
      ++bodyIndex_;
    }
  }
  parameters_.toleranceSetting = nullptr;
  parameters_.monitor = nullptr;
  return true;
}

bool TessellationDriver::TessellateBodyList(const std::list<shared_ptr<IVEKTopolBody>>& bodies) {
  return TessellateList(bodies);
}

bool TessellationDriver::TessellateEntryList(const std::list<BodyEntry*>& entries) { return TessellateList(entries); }

bool TessellationDriver::Cancelled() const {
  return parameters_.monitor != nullptr && parameters_.monitor->IsCancelled(0);
}

bool TessellationDriver::SettingInMode(int mode) const {
  return parameters_.toleranceSetting != nullptr && parameters_.toleranceSetting->mode == mode;
}

void TessellationDriver::ChooseNormalStride() {
  if (data_ != nullptr) parameters_.normalStride = DataNormalStride(*data_);
  if (collector_ != nullptr) parameters_.normalStride = collector_->normalStride;
}

void TessellationDriver::ComputeChordTolerance() {
  parameters_.chordTolerance = (parameters_.fine ? 0.005 : 0.025) * parameters_.modelSize / parameters_.percentDivisor;
  const ToleranceSetting* setting = parameters_.toleranceSetting;
  if (setting == nullptr) return;
  if (setting->mode == eVEKToleranceLowerBound && setting->tolerance > parameters_.chordTolerance)
    parameters_.chordTolerance = setting->tolerance;
  if (setting->mode == eVEKToleranceFixed && setting->tolerance > 0.0) parameters_.chordTolerance = setting->tolerance;
}

TessellationDriver::BodyOutputs TessellationDriver::OutputsFor(const BodyEntry* entry) const {
  BodyOutputs outputs;
  outputs.entry = entry;
  if (data_ != nullptr) {
    outputs.bodyBuffers = data_->GetFaceMode() == eVEKFaceModeBodyBuffers;
    outputs.faceRecords = data_->GetFaceMode() == eVEKFaceModeFaceRecords;
    outputs.dataNormals = data_->GetTessellationMode() == eVEKTessellationTrianglesAndNormals;
    outputs.facetNormals = data_->GetFacetNormals();
    outputs.dataNormalStride = DataNormalStride(*data_);
  }
  outputs.collectorNormals = collector_ != nullptr && collector_->withNormals;
  return outputs;
}

bool TessellationDriver::TessellateBody(const shared_ptr<IVEKTopolBody>& body, const BodyEntry* entry) {
  if (Cancelled()) return false;
  if (!body) return true;
  body_ = OutputsFor(entry);
  const int startVertices = data_ != nullptr ? data_->GetVertexCount() : 0;

  // The kernel computes normals when any container wants them.
  bool withNormals = data_ != nullptr ? body_.dataNormals : true;
  if (collector_ != nullptr) withNormals = body_.collectorNormals || body_.dataNormals;
  // A setting that learns the tolerance keeps only the facet count: no normals for facets that go.
  if (SettingInMode(eVEKToleranceLowerBound)) withNormals = false;

  shared_ptr<IVEKTopolTessellator> tessellator;
  int facetCount = 0;
  AdaptiveTessellate(body, withNormals, tessellator, facetCount);
  if (collector_ != nullptr && SettingInMode(eVEKToleranceLowerBound)) {
    collector_->chordTolerance = parameters_.chordTolerance;
    return true;
  }
  CheckFacetCounts(body, tessellator, facetCount);
  // Without a tessellation no triangle can follow, so nothing is reserved for them.
  if (tessellator) ReserveTriangles(facetCount);
  CollectFaces(body, tessellator);
  if (collector_ != nullptr) collector_->chordTolerance = parameters_.chordTolerance;
  if (body_.bodyBuffers && data_->GetVertexCount() == startVertices)
    vek::LogMessage(eVEKLogDiagnostic, L"Body has no triangles; iBody = %d\n", bodyIndex_);
  return true;
}

TessellationDriver::TryOutcome TessellationDriver::TryTessellate(const shared_ptr<IVEKTopolBody>& body,
                                                                 bool withNormals, int attempt,
                                                                 shared_ptr<IVEKTopolTessellator>& tessellator,
                                                                 int& facetCount) const {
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
  if (parameters_.tessellatorOptionEnabled) tessellator->SetOption(true, parameters_.tessellatorOptionValue);
  // A tessellation over the limit is only counted, so a kernel that can may stop it there.
  const int limit = CoarseningLimit(attempt);
  if (limit > 0) {
    const shared_ptr<IVEKTopolFacetLimit> facetLimit = VEKKernelExtension<IVEKTopolFacetLimit>(tessellator);
    if (facetLimit) facetLimit->SetFacetLimit(limit);
  }
  if (tessellator->SetSurfaceTolerance(parameters_.chordTolerance) != VEK_OK ||
      tessellator->SetCurveTolerance(parameters_.chordTolerance) != VEK_OK)
    return TryOutcome::kRetry;
  bool ok = true;
  vek_long result = VEK_OK;
  try {
    result = tessellator->Tessellate(ok);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    vek::LogMessage(eVEKLogDiagnostic, L"pTess->Tessellate Failed or Crashed; iBody = %d\n", bodyIndex_);
    return TryOutcome::kRetryCoarser;
  }
  if (result != VEK_OK) return TryOutcome::kGiveUp;
  // A failed query still leaves its count: a setting in mode 1 records the tolerance when it is above 0.
  if (tessellator->GetFacetCount(facetCount) != VEK_OK || facetCount <= 0) {
    vek::LogMessage(eVEKLogDiagnostic, L"pTess->GetFacetCount return 0; iBody = %d\n", bodyIndex_);
    return TryOutcome::kGiveUp;
  }
  if (limit == 0 || facetCount <= limit) return TryOutcome::kAccepted;
  if (!parameters_.fine) vek::LogMessage(eVEKLogDiagnostic, L"count>200000 && iTry<4; iBody = %d\n", bodyIndex_);
  return TryOutcome::kRetryCoarser;
}

int TessellationDriver::CoarseningLimit(int attempt) const {
  if (SettingInMode(eVEKToleranceFixed)) return 0;
  // Fine mode coarsens the first try above the usual count and later ones only above the larger one.
  if (parameters_.fine) return attempt < 1 ? kMaxFacets : attempt < 4 ? kMaxFineFacets : 0;
  return attempt < 4 ? kMaxFacets : 0;
}

bool TessellationDriver::AdaptiveTessellate(const shared_ptr<IVEKTopolBody>& body, bool withNormals,
                                            shared_ptr<IVEKTopolTessellator>& tessellator, int& facetCount) {
  const double factor = parameters_.fine ? 5.0 : 2.0;
  const double entryTolerance = parameters_.chordTolerance;
  TryOutcome outcome = TryOutcome::kRetry;
  for (int attempt = 0; attempt < kMaxTries && (outcome == TryOutcome::kRetry || outcome == TryOutcome::kRetryCoarser);
       ++attempt) {
    tessellator.reset();
    outcome = TryTessellate(body, withNormals, attempt, tessellator, facetCount);
    if (outcome == TryOutcome::kRetryCoarser) parameters_.chordTolerance *= factor;
  }
  if (outcome != TryOutcome::kAccepted) tessellator.reset();

  ToleranceSetting* setting = parameters_.toleranceSetting;
  if (setting != nullptr && setting->mode == eVEKToleranceLowerBound && facetCount > 0) {
    if (parameters_.chordTolerance > setting->tolerance) setting->tolerance = parameters_.chordTolerance;
    tessellator.reset();
    return true;
  }
  if (!tessellator) {
    vek::LogMessage(eVEKLogDiagnostic, L"pTess==NULL; iBody = %d\n", bodyIndex_);
    parameters_.chordTolerance = entryTolerance;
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

void TessellationDriver::ReserveTriangles(int triangleCount) {
  if (!body_.bodyBuffers) return;
  data_->ReserveTriangles(triangleCount, body_.dataNormals, body_.dataNormalStride);
}

void TessellationDriver::CollectFaces(const shared_ptr<IVEKTopolBody>& body,
                                      const shared_ptr<IVEKTopolTessellator>& tessellator) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  body->GetFaces(faces);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const int faceIndex = static_cast<int>(i);
    const int before = body_.bodyBuffers ? data_->GetVertexCount() : 0;
    CollectFace(faces[i], tessellator, faceIndex);
    if (body_.bodyBuffers && data_->GetVertexCount() == before)
      vek::LogMessage(eVEKLogDiagnostic, L"Face has no triangles; iBody = %d; iFace = %d\n", bodyIndex_, faceIndex);
  }
}

void TessellationDriver::CollectFace(const shared_ptr<IVEKTopolFace>& face,
                                     const shared_ptr<IVEKTopolTessellator>& tessellator, int faceIndex) {
  int count = 0;
  if (!tessellator || !face || tessellator->GetFaceFacets(face, count, nullptr) != 0 || count <= 0) {
    count = 0;
    vek::LogMessage(eVEKLogDiagnostic, L"GetFaceFacets return 0; iBody = %d; iFace = %d\n", bodyIndex_, faceIndex);
  }
  double normal[3] = {0.0, 0.0, 0.0};
  if (face) face->GetPlaneNormal(normal);

  // Every face gets its records, also a face without facets, so that they follow the kernel's face order.
  CFaceTessData* record = nullptr;
  if (body_.faceRecords)
    record = AddFaceRecord(*data_, face, body_.entry, count, normal, body_.dataNormals, body_.dataNormalStride);
  const bool recordNormals = record != nullptr && !record->IsPlanar() && body_.dataNormals;
  FaceTriangles* triangles = nullptr;
  int collectorRoom = 0;
  if (collector_ != nullptr)
    triangles =
        AddCollectorRecord(*collector_, face, count, CollectorNormalStride(parameters_.normalStride), collectorRoom);

  if (!tessellator || count == 0) return;
  // The list's result code is not looked at, as for the count: what the kernel listed is used, and
  // places it left unwritten keep -1 and name no facet.
  scratch_.assign(static_cast<std::size_t>(count), -1);
  int listed = count;
  tessellator->GetFaceFacets(face, listed, scratch_.data());
  const int facets = std::min(count, std::max(listed, 0));

  const bool needNormals = (body_.bodyBuffers && body_.dataNormals) || recordNormals || body_.collectorNormals;
  KernelFacet facet;
  for (int f = 0; f < facets; ++f) {
    const int number = scratch_[static_cast<std::size_t>(f)];
    // A facet whose queries fail part-way reaches no container.
    if (number < 0 || !ReadFacet(tessellator, number, needNormals, facet)) continue;
    if (body_.bodyBuffers) WriteToBodyBuffers(*data_, facet, body_.dataNormals, body_.facetNormals);
    if (record != nullptr) WriteToFaceRecord(*record, facet, recordNormals, body_.facetNormals);
    if (triangles != nullptr)
      WriteToCollector(*triangles, collectorRoom, facet, body_.collectorNormals, parameters_.normalStride);
  }
}
