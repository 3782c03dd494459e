// A point of a face and the local coordinate frame of a planar face.
#include <cmath>

#include "object_model/boost_names.h"
#include "topology/topol_utils.h"
#include "topology/vector3.h"
#include "utils/tolerances.h"

using vek::topology::Vector3;

namespace {

bool IsAlongNormal(const Vector3& direction, const Vector3& normal) {
  return std::fabs(std::fabs(Dot(direction, normal)) - 1.0) < vek::kGeometryTolerance;
}

}  // namespace

vek_long CVEKTopolUtils::GetFacePoint(const shared_ptr<IVEKTopolFace>& face, double& x, double& y, double& z) {
  if (!face) return VEK_INVALID_ARGUMENT;
  shared_ptr<IVEKTopolBody> sheet;
  const vek_long made = face->MakeFaceBody(sheet);
  if (made != VEK_OK) return made;
  if (!sheet) return VEK_OK;
  // The centre of the face's sheet: a point of the plane for a planar face.
  boost::array<double, 4> properties = {{0.0, 0.0, 0.0, 0.0}};
  const vek_long measured = sheet->GetMassProperties(1.0, properties);
  if (measured != VEK_OK) return measured;
  x = properties[0];
  y = properties[1];
  z = properties[2];
  return VEK_OK;
}

bool CVEKTopolUtils::ComputeFrame(const shared_ptr<IVEKTopolFace>& face, double* transform,
                                  const double* referenceDirection) {
  double normal[3] = {0.0, 0.0, 0.0};
  // Faces that are not planar leave the normal at zero; the result code adds nothing to that.
  face->GetPlaneNormal(normal);
  if (normal[0] == 0.0 && normal[1] == 0.0 && normal[2] == 0.0) return false;
  double origin[3] = {0.0, 0.0, 0.0};
  if (GetFacePoint(face, origin[0], origin[1], origin[2]) != VEK_OK) return false;

  const Vector3 n = Vector3::From(normal);
  const Vector3 o = Vector3::From(origin);
  Vector3 r = referenceDirection != nullptr ? Vector3::From(referenceDirection) : Vector3{1.0, 0.0, 0.0};
  // A reference along the normal gives no in-plane axis: fall back to y, then to z.
  if (IsAlongNormal(r, n)) r = {0.0, 1.0, 0.0};
  if (IsAlongNormal(r, n)) r = {0.0, 0.0, 1.0};
  r = vek::topology::UnitOrZero(r - n * Dot(r, n));
  const Vector3 s = vek::topology::UnitOrZero(Cross(n, r));

  // World to face: the columns of the 3x3 part are n, r and s (a point p maps to p·n, p·r, p·s
  // through elements k, 3 + k and 6 + k), then the origin is moved to o.
  const Vector3 axes[3] = {n, r, s};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) transform[3 * j + k] = axes[k][j];
    transform[9 + k] = -Dot(o, axes[k]);
  }
  return true;
}

vek_long CVEKTopolUtils::GetFaceTransform(const shared_ptr<IVEKTopolFace>& face, double* transform, bool& ok) {
  if (!face || transform == nullptr) return VEK_INVALID_ARGUMENT;
  ok = ComputeFrame(face, transform, nullptr);
  return VEK_OK;
}
