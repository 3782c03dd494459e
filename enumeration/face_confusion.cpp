/*
 * Decides whether two faces lie on the same underlying surface; their outlines are not compared,
 * so a match does not mean that they overlap. IsConfused fetches both surfaces, settles differing
 * types itself and leaves equal ones to the comparison for that type. Those comparisons read the
 * surface parameters, normalise the directions and compare within kGeometryTolerance.
 */
#include "enumeration/face_confusion.h"

#include <cmath>

#include "object_model/boost_names.h"
#include "utils/tolerances.h"

namespace {

struct Vector {
  double v[3] = {0.0, 0.0, 0.0};
};

double Dot(const Vector& a, const Vector& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }

// Unit length; a zero vector stays zero.
Vector Normalised(Vector a) {
  const double length = std::sqrt(Dot(a, a));
  if (length != 0.0)
    for (double& c : a.v) c /= length;
  return a;
}

Vector Difference(const Vector& to, const Vector& from) {
  Vector d;
  for (int i = 0; i < 3; ++i) d.v[i] = to.v[i] - from.v[i];
  return d;
}

// Compares coordinate by coordinate, so matching points can be up to sqrt(3) times the tolerance
// apart.
bool SamePoint(const Vector& a, const Vector& b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a.v[i] - b.v[i]) > vek::kGeometryTolerance) return false;
  return true;
}

// The dot product is 1 for equal and -1 for opposite unit vectors, and both count. It reacts
// weakly to small angles: 0.001 radians changes it by only about 5e-7.
bool Parallel(const Vector& unitA, const Vector& unitB) {
  return std::fabs(std::fabs(Dot(unitA, unitB)) - 1.0) <= vek::kGeometryTolerance;
}

// Whether origin b lies on the axis line through origin a along unit axis a.
bool OnAxisLine(const Vector& originA, const Vector& unitAxisA, const Vector& originB) {
  // Needed before the direction test: coincident origins have a zero difference, whose dot product
  // of 0 would read as off the axis.
  if (SamePoint(originA, originB)) return true;
  return std::fabs(std::fabs(Dot(Normalised(Difference(originB, originA)), unitAxisA)) - 1.0) <=
         vek::kGeometryTolerance;
}

struct Plane {
  Vector normal, point;
};
struct Cylinder {
  Vector axis, origin;
  double radius = 0.0;
};
struct Cone {
  Vector axis, origin;
  double s1 = 0.0, s2 = 0.0;
};
struct Sphere {
  Vector centre;
  double radius = 0.0;
};

// The query results are not examined: outputs start at zero.
bool SamePlane(IVEKTopolSurface& a, IVEKTopolSurface& b) {
  Plane pa, pb;
  a.GetPlane(pa.normal.v, pa.point.v);
  b.GetPlane(pb.normal.v, pb.point.v);
  const Vector na = Normalised(pa.normal);
  if (!Parallel(na, Normalised(pb.normal))) return false;
  // The distance of b's point from plane a, measured along the unit normal. For normal (0,0,2) and
  // points (0,0,1) and (7,3,1), the difference (7,3,0) times (0,0,1) is 0: the same plane.
  return std::fabs(Dot(Difference(pb.point, pa.point), na)) <= vek::kGeometryTolerance;
}

bool SameCylinder(IVEKTopolSurface& a, IVEKTopolSurface& b) {
  Cylinder ca, cb;
  a.GetCylinder(ca.axis.v, ca.origin.v, ca.radius);
  b.GetCylinder(cb.axis.v, cb.origin.v, cb.radius);
  if (std::fabs(ca.radius - cb.radius) > vek::kGeometryTolerance) return false;
  const Vector axisA = Normalised(ca.axis);
  if (!Parallel(axisA, Normalised(cb.axis))) return false;
  // The origins may lie anywhere along the shared axis, so they are not compared as points.
  return OnAxisLine(ca.origin, axisA, cb.origin);
}

bool SameCone(IVEKTopolSurface& a, IVEKTopolSurface& b) {
  Cone ca, cb;
  a.GetCone(ca.axis.v, ca.origin.v, ca.s1, ca.s2);
  b.GetCone(cb.axis.v, cb.origin.v, cb.s1, cb.s2);
  if (std::fabs(ca.s2 - cb.s2) > vek::kGeometryTolerance) return false;
  const Vector axisA = Normalised(ca.axis);
  // The axes must point the same way: opposite cones open to opposite sides.
  if (std::fabs(Dot(axisA, Normalised(cb.axis)) - 1.0) > vek::kGeometryTolerance) return false;
  return OnAxisLine(ca.origin, axisA, cb.origin);
}

bool SameSphere(IVEKTopolSurface& a, IVEKTopolSurface& b) {
  Sphere sa, sb;
  a.GetSphere(sa.centre.v, sa.radius);
  b.GetSphere(sb.centre.v, sb.radius);
  return std::fabs(sa.radius - sb.radius) <= vek::kGeometryTolerance && SamePoint(sa.centre, sb.centre);
}

shared_ptr<IVEKTopolSurface> SurfaceOf(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolSurface> surface;
  // The caller tests only the pointer, so a failed query has to leave it null.
  if (face->GetSurface(surface) != VEK_OK) surface.reset();
  return surface;
}

}  // namespace

namespace vek {

bool IsConfused(const shared_ptr<IVEKTopolFace>& faceA, const shared_ptr<IVEKTopolFace>& faceB) {
  if (!faceA || !faceB) return false;
  const shared_ptr<IVEKTopolSurface> a = SurfaceOf(faceA);
  if (!a) return false;
  const shared_ptr<IVEKTopolSurface> b = SurfaceOf(faceB);
  if (!b) return false;
  vek_long typeA = 0;
  vek_long typeB = 0;
  a->GetSurfaceType(typeA);
  b->GetSurfaceType(typeB);
  // Differing types match only when one of them is eVEKSurfaceAny, whose shape gives nothing to
  // compare; a plane against a cylinder is false.
  if (typeA != typeB) return typeA == eVEKSurfaceAny || typeB == eVEKSurfaceAny;
  switch (typeA) {
    case eVEKSurfacePlane:
      return SamePlane(*a, *b);
    case eVEKSurfaceCylinder:
      return SameCylinder(*a, *b);
    case eVEKSurfaceCone:
      return SameCone(*a, *b);
    case eVEKSurfaceSphere:
      return SameSphere(*a, *b);
    default:
      return true;  // other types are compared by code only
  }
}

}  // namespace vek
