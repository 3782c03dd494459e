/*
 * Answers questions about one edge of a kernel body: its ends, parameter range, curve kind and
 * tolerances, and the length and polyline of its curve. GetCurve hands the stored edge to a
 * separate curve object, so the t0 and t1 that GetEnds reports are valid bounds for Tessellate and
 * GetLength. The curve object keeps its own edge handle and does not need the edge object to stay
 * alive.
 */
#include "system/occt_edge.h"

#include <algorithm>
#include <vector>

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/occt_util.h"

namespace VEK_System {

namespace {

// The angle between neighbouring chords of a polyline stays below this (radians),
// as for the edges of a body's mesh.
constexpr double kAngularDeflection = 0.5;

// IsGeometric also accepts an edge that has only a curve on a surface, which BRepAdaptor_Curve can
// evaluate too. A degenerated edge may have such a curve but shrinks to a point in space, hence
// the first test.
bool HasCurve(const TopoDS_Edge& edge) { return !BRep_Tool::Degenerated(edge) && BRep_Tool::IsGeometric(edge); }

// An edge can lack a vertex at an end, and a null vertex has no tolerance to read, so the edge's
// own stands in.
double VertexTolerance(const TopoDS_Vertex& vertex, const TopoDS_Edge& edge) {
  return vertex.IsNull() ? BRep_Tool::Tolerance(edge) : BRep_Tool::Tolerance(vertex);
}

}  // namespace

// Oriented returns a copy that shares the curve and vertices, so the caller's edge keeps its
// direction.
COcctEdge::COcctEdge(const TopoDS_Edge& edge) : edge_(TopoDS::Edge(edge.Oriented(TopAbs_FORWARD))) {}

vek_long COcctEdge::GetCurve(shared_ptr<IVEKTopolCurve>& curve) {
  return occt::Guarded([&] {
    if (!HasCurve(edge_)) return vek_long(VEK_NOT_AVAILABLE);
    curve = vek::CreateObject<COcctCurve>(edge_);
    return vek_long(VEK_OK);
  });
}

vek_long COcctEdge::GetEnds(double start[3], double end[3], double& t0, double& t1, vek_long& kind,
                            double& startTolerance, double& endTolerance) {
  return occt::Guarded([&] {
    TopoDS_Vertex first;
    TopoDS_Vertex last;
    TopExp::Vertices(edge_, first, last);
    double from = 0.0;
    double to = 0.0;
    BRep_Tool::Range(edge_, from, to);
    gp_Pnt startPoint;
    gp_Pnt endPoint;
    vek_long curveKind = eVEKCurveOther;
    // Points on the curve are preferred to the vertices, which may lie off it by up to their
    // tolerance. A degenerated edge takes the vertices and keeps the kind eVEKCurveOther.
    if (HasCurve(edge_)) {
      const BRepAdaptor_Curve curve(edge_);
      startPoint = curve.Value(from);
      endPoint = curve.Value(to);
      curveKind = occt::CurveKindCode(curve.GetType());
    } else if (!first.IsNull() && !last.IsNull()) {
      startPoint = BRep_Tool::Pnt(first);
      endPoint = BRep_Tool::Pnt(last);
    } else {
      return vek_long(VEK_NOT_AVAILABLE);
    }
    occt::ToArray(startPoint.XYZ(), start);
    occt::ToArray(endPoint.XYZ(), end);
    t0 = from;
    t1 = to;
    kind = curveKind;
    startTolerance = VertexTolerance(first, edge_);
    endTolerance = VertexTolerance(last, edge_);
    return vek_long(VEK_OK);
  });
}

COcctCurve::COcctCurve(const TopoDS_Edge& edge) : edge_(edge) {}

vek_long COcctCurve::Tessellate(double chordTolerance, double pointTolerance, const double* /*start*/,
                                const double* /*end*/, double t0, double t1, vek_shared_array<double>& points) {
  const double inputs[4] = {chordTolerance, pointTolerance, t0, t1};
  if (!occt::AllFinite(inputs, 4) || chordTolerance <= 0.0) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    const double low = std::min(t0, t1);
    const double high = std::max(t0, t1);
    std::vector<gp_Pnt> polyline;
    // An empty range is no error: t0 = t1 = 2 gives an empty array and VEK_OK.
    if (high - low > Precision::PConfusion()) {
      const BRepAdaptor_Curve curve(edge_);
      // A deflection below the modelling precision would only multiply points.
      const double deflection = std::max(chordTolerance, Precision::Confusion());
      const GCPnts_TangentialDeflection sampler(curve, low, high, kAngularDeflection, deflection, 2);
      for (int i = 1; i <= sampler.NbPoints(); ++i) polyline.push_back(sampler.Value(i));
      // Sampling runs upwards, so the caller's direction is restored here: t0 = 5, t1 = 1 is
      // sampled from 1 to 5, then turned to begin at 5.
      if (t0 > t1) std::reverse(polyline.begin(), polyline.end());
    }
    // Points lie on the curve itself, so any point tolerance is met.
    points.resize(polyline.size() * 3);
    points.detach();
    // Each point takes three consecutive doubles: point 2 fills entries 6, 7 and 8.
    for (std::size_t i = 0; i < polyline.size(); ++i) occt::ToArray(polyline[i].XYZ(), points.data() + 3 * i);
    return vek_long(VEK_OK);
  });
}

vek_long COcctCurve::GetLength(double t0, double t1, double& length) {
  const double range[2] = {t0, t1};
  if (!occt::AllFinite(range, 2)) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    const BRepAdaptor_Curve curve(edge_);
    // Ordering the bounds makes the length independent of direction: (3, 1) measures the same
    // piece as (1, 3).
    length = GCPnts_AbscissaPoint::Length(curve, std::min(t0, t1), std::max(t0, t1));
    return vek_long(VEK_OK);
  });
}

}  // namespace VEK_System
