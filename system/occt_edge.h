// COcctEdge and COcctCurve: an edge of a kernel body and its 3D curve.
#pragma once

#include <TopoDS_Edge.hxx>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace VEK_System {

class COcctEdge : public IVEKTopolEdge, public CVEKAPIBaseClass<COcctEdge> {
 public:
  explicit COcctEdge(const TopoDS_Edge& edge);

  // Null (result 3) for an edge without a 3D curve, such as the degenerated edge at a sphere's pole.
  vek_long GetCurve(shared_ptr<IVEKTopolCurve>& curve) override;
  // The ends follow the curve's parameters: start at t0, the first parameter of the edge's range,
  // end at t1, the last one.
  vek_long GetEnds(double start[3], double end[3], double& t0, double& t1, vek_long& kind, double& startTolerance,
                   double& endTolerance) override;

  const TopoDS_Edge& Edge() const { return edge_; }

 private:
  TopoDS_Edge edge_;  // always forward: its parameters run from its first vertex to its last
};

class COcctCurve : public IVEKTopolCurve, public CVEKAPIBaseClass<COcctCurve> {
 public:
  explicit COcctCurve(const TopoDS_Edge& edge);

  vek_long Tessellate(double chordTolerance, double pointTolerance, const double start[3], const double end[3],
                      double t0, double t1, vek_shared_array<double>& points) override;
  vek_long GetLength(double t0, double t1, double& length) override;

 private:
  TopoDS_Edge edge_;
};

}  // namespace VEK_System
