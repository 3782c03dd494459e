// Recognising a rectangular planar face and measuring it.
#include <cmath>

#include "object_model/boost_names.h"
#include "topology/topol_utils.h"
#include "topology/vector3.h"
#include "utils/tolerances.h"

using vek::topology::Vector3;

namespace {

struct Side {
  Vector3 direction;  // unit, or zero for a side without length
  double length = 0.0;
};

// The side of a straight edge, from its end to its start; false for an edge that is no straight
// line; the kernel's code in `result` when it fails.
bool StraightSide(const shared_ptr<IVEKTopolEdge>& edge, Side& side, vek_long& result) {
  result = VEK_OK;
  if (!edge) return false;
  double start[3] = {0.0, 0.0, 0.0};
  double end[3] = {0.0, 0.0, 0.0};
  double t0 = 0.0;
  double t1 = 0.0;
  vek_long kind = 0;
  double startTolerance = 0.0;
  double endTolerance = 0.0;
  result = edge->GetEnds(start, end, t0, t1, kind, startTolerance, endTolerance);
  if (result != VEK_OK || kind != eVEKCurveLine) return false;
  const Vector3 vector = Vector3::From(start) - Vector3::From(end);
  side.length = Length(vector);
  side.direction = vek::topology::UnitOrZero(vector);
  return true;
}

}  // namespace

vek_long CVEKTopolUtils::GetRectangle(const shared_ptr<IVEKTopolFace>& face, double& length, double& width,
                                      double& dirX, double& dirY, double& dirZ, double* transform, bool& ok) {
  if (!face || transform == nullptr) return VEK_INVALID_ARGUMENT;
  ok = false;

  shared_ptr<IVEKTopolSurface> surface;
  vek_long result = face->GetSurface(surface);
  if (result != VEK_OK || !surface) return result;
  vek_long type = 0;
  result = surface->GetSurfaceType(type);
  if (result != VEK_OK || type != eVEKSurfacePlane) return result;

  vek_shared_array<shared_ptr<IVEKTopolEdge>> edges;
  result = face->GetEdges(edges);
  if (result != VEK_OK || edges.size() != 4) return result;

  // The first edge is the reference side; every other side is parallel or perpendicular to it.
  Side reference;
  if (!StraightSide(edges[0], reference, result)) return result;
  Side cross;
  for (std::size_t i = 1; i < 4; ++i) {
    Side side;
    if (!StraightSide(edges[i], side, result)) return result;
    const double c = std::fabs(Dot(side.direction, reference.direction));
    if (std::fabs(c - 1.0) < vek::kGeometryTolerance) continue;
    if (c >= vek::kGeometryTolerance) return VEK_OK;
    cross = side;
  }

  // A square takes the reference side as its long side.
  const bool crossIsLonger = cross.length > reference.length;
  const Side& longSide = crossIsLonger ? cross : reference;
  length = longSide.length;
  width = crossIsLonger ? reference.length : cross.length;
  dirX = longSide.direction.x;
  dirY = longSide.direction.y;
  dirZ = longSide.direction.z;
  double direction[3];
  longSide.direction.CopyTo(direction);
  ok = ComputeFrame(face, transform, direction);
  return VEK_OK;
}
