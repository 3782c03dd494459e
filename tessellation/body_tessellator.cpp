/*
 * Runs the tessellation driver over the collected bodies or entries and hands the triangles out in
 * the layout the caller asked for. Each run first makes sure a model size exists, then copies the
 * settings into a parameter block for a driver that lives only for that call. TessellateBodies
 * goes through the object's own data buffer, while TessellateFaces keeps one record per body that
 * GetFaceTriangles later copies from. Since normal settings may change between those two calls,
 * the copy converts between per-vertex and per-triangle normals.
 */
#include "tessellation/body_tessellator.h"

#include <algorithm>
#include <cstring>

#include "bodies/body_geometry.h"
#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "tessellation/tess_data.h"
#include "vek/exports.h"

namespace {

// Copies n floats into the array, resized to n; floats beyond `available` become 0.
void AssignFloats(vek_shared_array<float>& array, const float* source, std::size_t n, std::size_t available) {
  array.resize(n);
  // A short array here means the resize failed, and writing n floats would run past its end.
  if (array.size() < n) return;
  const std::size_t copied = source != nullptr ? std::min(n, available) : 0;
  if (copied != 0) std::memcpy(array.data(), source, copied * sizeof(float));
  // With a null source nothing was copied, so this clears the whole array.
  std::fill(array.data() + copied, array.data() + n, 0.0f);
}

// A cached face's normals as the current settings ask for them: `stride` floats per vertex (3: a
// normal per vertex, 1: a normal per triangle). The cache may hold the other layout: a triangle's
// normal is then the average of its vertices' normals, the same as the driver computes, and a
// vertex's normal is its triangle's. A face cached without normals gives none.
void AssignNormals(vek_shared_array<float>& normals, const CBodyTesselation& cached, const FaceTriangles& record,
                   int stride) {
  if (!cached.withNormals || record.normals == nullptr) {
    normals.resize(0);
    return;
  }
  const bool cachedPerVertex = cached.normalStride == 3;
  const bool perVertex = stride == 3;
  const std::size_t vertices = static_cast<std::size_t>(record.vertexCount);
  // A triangle's normal is three floats for three vertices, hence 1 per vertex: 6 vertices need 18
  // floats per vertex layout, or 6 per triangle layout.
  const std::size_t n = vertices * (perVertex ? 3 : 1);
  if (cachedPerVertex == perVertex) {
    AssignFloats(normals, record.normals, n, n);
    return;
  }
  // Cleared first because the loop fills whole triangles only; floats for leftover vertices stay
  // 0.
  AssignFloats(normals, nullptr, n, 0);
  if (normals.size() < n) return;
  float* out = normals.data();
  const float* in = record.normals;
  for (std::size_t t = 0; t < vertices / 3; ++t) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (perVertex) {
        // Triangle 1 reads floats 3 to 5 and repeats them for its three vertices in floats 9 to
        // 17.
        for (std::size_t k = 0; k < 3; ++k) out[9 * t + 3 * k + c] = in[3 * t + c];
      } else {
        // The average is not scaled back to unit length: normals (1,0,0), (0,1,0) and (0,0,1) give
        // a third on each axis.
        const double sum = static_cast<double>(in[9 * t + c]) + in[9 * t + 3 + c] + in[9 * t + 6 + c];
        out[3 * t + c] = static_cast<float>(sum / 3.0);
      }
    }
  }
}

}  // namespace

// This one data object is reused by every TessellateBodies call, which casts it to CTessData and
// so depends on that concrete type.
CBodyTessellator::CBodyTessellator() : tessellationData_(VEKTesselatorUtils::CreateTessData()) {}

CBodyTessellator::~CBodyTessellator() = default;

vek_long CBodyTessellator::GetInterface(boost::any& target) {
  return vek::QueryInterface<IVEKProxyObject, IVEKBodyTesselator>(this, target);
}

boost::any CBodyTessellator::GetProxiedObject() { return boost::any(); }

boost::any CBodyTessellator::GetProxyContext() { return boost::any(); }

// A size of 0 asks for measuring: the diagonal of the box around all bodies added so far. Any
// other value is taken as it is.
vek_long CBodyTessellator::SetTolerance(double size) {
  if (size != 0.0) {
    modelSize_ = size;
    return VEK_OK;
  }
  // Entries are not measured: with entries only, the size stays 0 and the kernel sizes each body itself.
  modelSize_ = vek::UnionBox(bodies_).Diagonal();
  return VEK_OK;
}

vek_long CBodyTessellator::SetNormalOptions(const bool& withNormals, const bool& perTriangle) {
  withNormals_ = withNormals;
  normalStride_ = perTriangle ? 1 : 3;
  return VEK_OK;
}

vek_long CBodyTessellator::SetFineTessellation(const bool& fine) {
  fine_ = fine;
  return VEK_OK;
}

vek_long CBodyTessellator::SetToleranceSetting(ToleranceSetting* setting) {
  // Only the pointer is kept, so changes the caller makes to the setting reach later runs, and it
  // must stay alive for them.
  toleranceSetting_ = setting;
  return VEK_OK;
}

vek_long CBodyTessellator::SetMonitor(ITessellationMonitor* monitor) {
  monitor_ = monitor;
  return VEK_OK;
}

vek_long CBodyTessellator::SetTessellatorOption(bool enabled, int value) {
  tessellatorOptionEnabled_ = enabled;
  tessellatorOptionValue_ = value;
  return VEK_OK;
}

vek_long CBodyTessellator::AddEntry(BodyEntry* entry) {
  if (entry == nullptr) return VEK_NOT_AVAILABLE;
  entries_.push_back(entry);
  return VEK_OK;
}

vek_long CBodyTessellator::AddBody(const shared_ptr<IVEKTopolBody>& body) {
  if (!body) return VEK_NOT_AVAILABLE;
  // Neither a size already measured nor a filled face cache is refreshed here, so add the bodies
  // before the first run.
  bodies_.push_back(body);
  return VEK_OK;
}

vek_long CBodyTessellator::SetEdge(const shared_ptr<IVEKTopolEdge>& edge) {
  if (!edge) return VEK_NOT_AVAILABLE;
  edge_ = edge;
  return VEK_OK;
}

vek_long CBodyTessellator::TessellateBodies(vek_shared_array<float>& vertices, vek_shared_array<float>& normals) {
  EnsureModelSize();
  // Mode and facet flag go into the data object, not the parameters, and must be set before the
  // driver fills it.
  tessellationData_->SetTessellationMode(withNormals_ ? 2 : 1);
  tessellationData_->SetFacetNormals(normalStride_ != 3 ? 1 : 0);
  TessellationDriver driver(MakeParameters(), tessellationData_.get(), nullptr);
  if (!driver.TessellateBodyList(bodies_)) return VEK_NOT_AVAILABLE;
  const int n = tessellationData_->GetVertexCount();
  if (n <= 0) return VEK_NOT_AVAILABLE;
  // Widened before multiplying: 3 times a count above 715,827,882 would overflow an int.
  const std::size_t vertexFloats = static_cast<std::size_t>(n) * 3;
  AssignFloats(vertices, tessellationData_->GetVertices(), vertexFloats, vertexFloats);
  if (withNormals_) {
    const CTessData* data = static_cast<const CTessData*>(tessellationData_.get());
    // The number of normals the buffer really holds caps the copy, so a shorter buffer is padded
    // with zeros, not read past its end.
    AssignFloats(normals, tessellationData_->GetNormals(),
                 static_cast<std::size_t>(n) * static_cast<std::size_t>(normalStride_), data->NormalFloats());
  }
  return VEK_OK;
}

vek_long CBodyTessellator::TessellateEdge(vek_shared_array<double>& points) {
  double length = 0.0;
  // Success alone is not enough: the call also returns it, without writing points, when the edge's
  // ends cannot be read.
  if (VEKTesselatorUtils::GetCurveTesselation(edge_, 0.2, points, length) != 0 || points.empty())
    return VEK_NOT_AVAILABLE;
  return VEK_OK;
}

vek_long CBodyTessellator::TessellateFaces(const shared_ptr<IVEKTopolBody>& body, int& faceCount,
                                           double& chordTolerance) {
  if (!body) return VEK_NOT_AVAILABLE;
  EnsureModelSize();
  // Filled once for all listed bodies; later calls only look up, whatever settings have changed
  // since.
  if (faceCache_.empty()) {
    for (const shared_ptr<IVEKTopolBody>& listed : bodies_) {
      shared_ptr<CBodyTesselation> faces(new CBodyTesselation);
      // The layout is recorded with the faces so that AssignNormals can tell whether it must
      // convert.
      faces->withNormals = withNormals_;
      faces->normalStride = normalStride_;
      TessellationParameters parameters = MakeParameters();
      // Cached faces are always fine and without the tessellator option, whatever the setters
      // stored.
      parameters.fine = true;
      parameters.tessellatorOptionEnabled = false;
      parameters.tessellatorOptionValue = 0;
      // A list of one body per run keeps each body's faces in a collector of its own.
      const std::list<shared_ptr<IVEKTopolBody>> one(1, listed);
      TessellationDriver(parameters, nullptr, faces.get()).TessellateBodyList(one);
      // A body listed twice keeps its first record, as a map insert does not replace.
      faceCache_.insert(FaceCache::value_type(listed, faces));
    }
  }
  const FaceCache::const_iterator found = faceCache_.find(body);
  if (found == faceCache_.end()) return VEK_NOT_AVAILABLE;
  chordTolerance = found->second->chordTolerance;
  faceCount = static_cast<int>(found->second->faces.size());
  return VEK_OK;
}

vek_long CBodyTessellator::GetFaceTriangles(const shared_ptr<IVEKTopolBody>& body, int index,
                                            vek_shared_array<float>& vertices, vek_shared_array<float>& normals,
                                            shared_ptr<IVEKTopolFace>& face) {
  if (!body || index <= 0) return VEK_NOT_AVAILABLE;
  const FaceCache::const_iterator found = faceCache_.find(body);
  if (found == faceCache_.end()) return VEK_NOT_AVAILABLE;
  const CBodyTesselation& cached = *found->second;
  // Indices start at 1: with 3 faces, index 3 reads element 2 and index 4 is refused.
  if (static_cast<std::size_t>(index) > cached.faces.size()) return VEK_NOT_AVAILABLE;
  const FaceTriangles& record = *cached.faces[static_cast<std::size_t>(index) - 1];
  // Set before the check for triangles, so the caller learns which face it is even when the call
  // then fails.
  face = record.face;
  if (record.vertexCount == 0) return VEK_NOT_AVAILABLE;
  const std::size_t vertexFloats = static_cast<std::size_t>(record.vertexCount) * 3;
  AssignFloats(vertices, record.vertices, vertexFloats, vertexFloats);
  // Read with the settings of now, whatever they were when the cache was filled.
  if (withNormals_) AssignNormals(normals, cached, record, normalStride_);
  return VEK_OK;
}

// Bypasses the face cache and uses the settings as stored, including the fine flag and the
// tessellator option. Entries are not considered.
vek_long CBodyTessellator::TessellateToFaces(CBodyTesselation* collector) {
  EnsureModelSize();
  if (bodies_.empty()) return VEK_NOT_AVAILABLE;
  TessellationDriver driver(MakeParameters(), nullptr, collector);
  return driver.TessellateBodyList(bodies_) ? VEK_OK : VEK_NOT_AVAILABLE;
}

vek_long CBodyTessellator::TessellateToData(const shared_ptr<IVEKTessData>& data) {
  EnsureModelSize();
  TessellationDriver driver(MakeParameters(), data.get(), nullptr);
  // Entries are used only when there are no bodies; the two are not combined in one run.
  const bool done = !bodies_.empty() ? driver.TessellateBodyList(bodies_) : driver.TessellateEntryList(entries_);
  return done ? VEK_OK : VEK_NOT_AVAILABLE;
}

void CBodyTessellator::EnsureModelSize() {
  // A measured size of 0 still counts as unset, so it is measured again on the next run.
  if (modelSize_ == 0.0) SetTolerance(0.0);
}

TessellationParameters CBodyTessellator::MakeParameters() const {
  TessellationParameters parameters;
  parameters.toleranceSetting = toleranceSetting_;
  parameters.monitor = monitor_;
  parameters.modelSize = modelSize_;
  parameters.fine = fine_;
  parameters.tessellatorOptionEnabled = tessellatorOptionEnabled_;
  parameters.tessellatorOptionValue = tessellatorOptionValue_;
  return parameters;
}
