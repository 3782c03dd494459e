// Edge polylines and body outlines through the kernel's curves.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>

#include "bodies/body_geometry.h"
#include "object_model/boost_names.h"
#include "tessellation/buffers.h"
#include "vek/exports.h"

namespace {

// Outline points are added this many at a time when the buffer is full.
constexpr long long kOutlineGrowth = 256;

// An outline buffer being appended to, in points (two per segment).
class OutlineWriter {
 public:
  OutlineWriter(float*& buffer, long long points) : buffer_(buffer), points_(points), capacity_(points) {}

  long long Points() const { return points_; }

  // Appends the polyline as segments p0 p1, p1 p2, ...; false (nothing written) when the buffer cannot grow.
  bool AppendPolyline(const double* xyz, std::size_t pointCount) {
    if (pointCount < 2) return false;
    const long long added = 2 * (static_cast<long long>(pointCount) - 1);
    if (!MakeRoom(points_ + added)) return false;
    Write(xyz);
    for (std::size_t i = 1; i + 1 < pointCount; ++i) {
      Write(xyz + 3 * i);
      Write(xyz + 3 * i);
    }
    Write(xyz + 3 * (pointCount - 1));
    return true;
  }

 private:
  bool MakeRoom(long long needed) {
    // The segment count is a 32-bit value.
    if (needed / 2 > INT_MAX) return false;
    if (needed <= capacity_) return true;
    long long capacity = capacity_;
    while (capacity < needed) capacity += kOutlineGrowth;
    void* block = vek::tess::ResizeBlock(buffer_, static_cast<std::size_t>(capacity) * 3 * sizeof(float));
    if (block == nullptr) return false;
    buffer_ = static_cast<float*>(block);
    capacity_ = capacity;
    return true;
  }
  void Write(const double* xyz) {
    float* out = buffer_ + 3 * points_;
    out[0] = static_cast<float>(xyz[0]);
    out[1] = static_cast<float>(xyz[1]);
    out[2] = static_cast<float>(xyz[2]);
    ++points_;
  }

  float*& buffer_;
  long long points_;
  long long capacity_;
};

// The end points and parameters of an edge; the curve kind and tolerances are not needed here.
struct EdgeEnds {
  double start[3] = {0.0, 0.0, 0.0};
  double end[3] = {0.0, 0.0, 0.0};
  double t0 = 0.0;
  double t1 = 0.0;

  bool Read(IVEKTopolEdge& edge) {
    vek_long kind = 0;
    double startTolerance = 0.0;
    double endTolerance = 0.0;
    return edge.GetEnds(start, end, t0, t1, kind, startTolerance, endTolerance) == 0;
  }
};

}  // namespace

vek_long VEKTesselatorUtils::GetCurveTesselation(const shared_ptr<IVEKTopolEdge>& edge, double factor,
                                                 vek_shared_array<double>& points, double& length) {
  length = 0.0;
  if (!edge) return VEK_NOT_AVAILABLE;
  shared_ptr<IVEKTopolCurve> curve;
  if (edge->GetCurve(curve) != 0 || !curve) return VEK_NOT_AVAILABLE;
  EdgeEnds ends;
  if (!ends.Read(*edge)) return VEK_OK;
  const double* start = ends.start;
  const double* end = ends.end;
  const double t0 = ends.t0;
  const double t1 = ends.t1;
  curve->GetLength(t0, t1, length);
  const double chord = length <= DBL_MIN ? 0.001 : length * factor * 0.0015;
  curve->Tessellate(chord, chord, start, end, t0, t1, points);
  if (points.empty()) {
    points.resize(6);
    points.detach();
    std::copy(start, start + 3, points.data());
    std::copy(end, end + 3, points.data() + 3);
  }
  return VEK_OK;
}

bool VEKTesselatorUtils::GetBodyOutLines(const shared_ptr<IVEKTopolBody>& body, float*& buffer, vek_long& count,
                                         double /*tolerance*/, vek_long /*limit*/) {
  if (!body) return true;
  vek_shared_array<shared_ptr<IVEKTopolEdge>> edges;
  body->GetEdges(edges);
  if (edges.empty()) return true;
  vek::Box box;
  vek::GetKernelBox(*body, box);
  const double step = box.Diagonal() * 0.005 / 100.0;

  // The buffer is taken to hold exactly `count` segments.
  OutlineWriter writer(buffer, 2 * static_cast<long long>(std::max<vek_long>(count, 0)));
  for (const shared_ptr<IVEKTopolEdge>& edge : edges) {
    if (!edge) continue;
    shared_ptr<IVEKTopolCurve> curve;
    edge->GetCurve(curve);
    if (!curve) continue;
    EdgeEnds ends;
    if (!ends.Read(*edge)) continue;
    const double* start = ends.start;
    const double* end = ends.end;
    const double t0 = ends.t0;
    const double t1 = ends.t1;
    // A polyline needs two points; with fewer the attempt counts as giving none.
    vek_shared_array<double> polyline;
    std::size_t pointCount = 0;
    for (int attempt = 1; attempt <= 3 && pointCount < 2; ++attempt) {
      const double tolerance = attempt * step;
      polyline = vek_shared_array<double>();
      curve->Tessellate(tolerance, tolerance, start, end, t0, t1, polyline);
      pointCount = polyline.size() / 3;
    }
    if (pointCount >= 2) {
      writer.AppendPolyline(polyline.data(), pointCount);
    } else {
      const double chord[6] = {start[0], start[1], start[2], end[0], end[1], end[2]};
      writer.AppendPolyline(chord, 2);
    }
  }
  count = static_cast<vek_long>(writer.Points() / 2);
  return true;
}
