/*
 * Describes the surface under one face: its type, the data of planes, cylinders, cones and
 * spheres, and evaluation and projection in its u and v parameters. The constructor stores the
 * surface, its type and whether the face is reversed, and the queries work from these. The face's
 * boundary plays no part, so results can lie outside the face. Reversal turns normals only; axes
 * and derivatives stay as the surface gives them.
 */
#include "system/occt_surface.h"

#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>

#include "system/occt_util.h"

namespace VEK_System {

COcctSurface::COcctSurface(const TopoDS_Face& face)
    : surface_(BRep_Tool::Surface(face)), reversed_(face.Orientation() == TopAbs_REVERSED) {
  // A face may have no surface, and the adaptor cannot load a null one; methods that use surface_
  // directly test for this again.
  if (surface_.IsNull()) return;
  adaptor_.Load(surface_);
  type_ = adaptor_.GetType();
}

vek_long COcctSurface::GetSurfaceType(vek_long& type) {
  type = surface_.IsNull() ? vek_long(eVEKSurfaceOther) : occt::SurfaceTypeCode(type_);
  return VEK_OK;
}

bool COcctSurface::PlaneNormal(gp_Dir& normal) const {
  if (type_ != GeomAbs_Plane) return false;
  const gp_Pln plane = adaptor_.Plane();
  // The surface normal is XDir x YDir: the axis of a right-handed frame, the
  // opposite of a left-handed one.
  normal = plane.Axis().Direction();
  // The two reversals are independent and can cancel: a left-handed plane with the axis (0, 0, 1)
  // on a reversed face gives (0, 0, 1) again.
  if (!plane.Direct()) normal.Reverse();
  if (reversed_) normal.Reverse();
  return true;
}

vek_long COcctSurface::GetPlane(double normal[3], double point[3]) {
  return occt::Guarded([&] {
    gp_Dir direction;
    // Other surfaces leave the outputs as they are: callers that scan all
    // faces for planes skip those with a zero normal.
    if (!PlaneNormal(direction)) return vek_long(VEK_OK);
    occt::ToArray(direction.XYZ(), normal);
    occt::ToArray(adaptor_.Plane().Location().XYZ(), point);
    return vek_long(VEK_OK);
  });
}

vek_long COcctSurface::GetCylinder(double axis[3], double origin[3], double& radius) {
  return occt::Guarded([&] {
    // Unlike GetPlane, a surface of another type is reported as VEK_NOT_AVAILABLE. The answer
    // ignores reversed_, so a hole and a pin of equal size look alike here.
    if (type_ != GeomAbs_Cylinder) return vek_long(VEK_NOT_AVAILABLE);
    const gp_Cylinder cylinder = adaptor_.Cylinder();
    occt::ToArray(cylinder.Axis().Direction().XYZ(), axis);
    occt::ToArray(cylinder.Location().XYZ(), origin);
    radius = cylinder.Radius();
    return vek_long(VEK_OK);
  });
}

vek_long COcctSurface::GetCone(double axis[3], double origin[3], double& s1, double& s2) {
  return occt::Guarded([&] {
    if (type_ != GeomAbs_Cone) return vek_long(VEK_NOT_AVAILABLE);
    const gp_Cone cone = adaptor_.Cone();
    // A negative semi-angle opens the cone against its axis: turn the axis so
    // that one cone always gives the same axis and a positive angle.
    gp_Dir direction = cone.Axis().Direction();
    double angle = cone.SemiAngle();
    // For example, the axis (0, 0, 1) with the angle -0.5 becomes (0, 0, -1) with 0.5.
    if (angle < 0.0) {
      direction.Reverse();
      angle = -angle;
    }
    occt::ToArray(direction.XYZ(), axis);
    occt::ToArray(cone.Apex().XYZ(), origin);
    // The origin is the apex, but this radius belongs to the cone's reference plane, s1 / tan(s2)
    // further along the axis: a radius of 2 and a tangent of 0.5 put that plane 4 from the apex.
    s1 = cone.RefRadius();
    s2 = angle;
    return vek_long(VEK_OK);
  });
}

vek_long COcctSurface::GetSphere(double centre[3], double& radius) {
  return occt::Guarded([&] {
    if (type_ != GeomAbs_Sphere) return vek_long(VEK_NOT_AVAILABLE);
    const gp_Sphere sphere = adaptor_.Sphere();
    occt::ToArray(sphere.Location().XYZ(), centre);
    radius = sphere.Radius();
    return vek_long(VEK_OK);
  });
}

vek_long COcctSurface::Evaluate(double u, double v, double* derivatives, boost::array<double, 6>& values) {
  const double uv[2] = {u, v};
  if (!occt::AllFinite(uv, 2)) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    if (surface_.IsNull()) return vek_long(VEK_NOT_AVAILABLE);
    gp_Pnt point;
    gp_Vec du;
    gp_Vec dv;
    surface_->D1(u, v, point, du, dv);
    // The point and derivatives are written before the normal is tried. Where no normal exists,
    // the call returns VEK_NOT_AVAILABLE with these filled and the last three values zero.
    values = {{point.X(), point.Y(), point.Z(), 0.0, 0.0, 0.0}};
    if (derivatives != nullptr) {
      // The optional array needs room for six doubles, du first and then dv. On a reversed face
      // their cross product points against the returned normal.
      occt::ToArray(du.XYZ(), derivatives);
      occt::ToArray(dv.XYZ(), derivatives + 3);
    }
    gp_Dir normal;
    if (!occt::SurfaceNormal(surface_, reversed_, u, v, normal)) return vek_long(VEK_NOT_AVAILABLE);
    values[3] = normal.X();
    values[4] = normal.Y();
    values[5] = normal.Z();
    return vek_long(VEK_OK);
  });
}

vek_long COcctSurface::Project(double x, double y, double z, boost::array<double, 5>& result) {
  const double xyz[3] = {x, y, z};
  if (!occt::AllFinite(xyz, 3)) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    if (surface_.IsNull()) return vek_long(VEK_NOT_AVAILABLE);
    GeomAPI_ProjectPointOnSurf projection(gp_Pnt(x, y, z), surface_);
    // No single closest point (for instance a point on a cylinder's axis).
    if (!projection.IsDone() || projection.NbPoints() == 0) return vek_long(VEK_NOT_AVAILABLE);
    double u = 0.0;
    double v = 0.0;
    // Both calls pick the solution of least distance, so the parameters and the point belong
    // together. From (3, 0, 0) to a unit sphere at the origin, (1, 0, 0) at distance 2 wins over
    // (-1, 0, 0) at 4.
    projection.LowerDistanceParameters(u, v);
    const gp_Pnt nearest = projection.NearestPoint();
    result = {{u, v, nearest.X(), nearest.Y(), nearest.Z()}};
    return vek_long(VEK_OK);
  });
}

}  // namespace VEK_System
