// Whether two faces lie on one surface, on faces of real kernel bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/fake_kernel.h"
#include "tests/support/real_bodies.h"
#include "vek/exports.h"

namespace vek_test {
namespace {

// Builds pairs of faces, real ones cut out of small solids and fake ones for types compared
// without geometry, and checks whether VEK_Geometry::IsConfused takes each pair for one surface.
// FaceOf picks a face from a body by surface type, and for planes also by normal; the one-line
// builders below wrap it with fixed sizes. The table stores callables instead of faces, so a body
// is built only when its row runs. Each pair is asked in both orders, because the answer must not
// depend on which face comes first.
vek_long SurfaceType(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolSurface> surface;
  vek_long type = 0;
  face->GetSurface(surface);
  surface->GetSurfaceType(type);
  return type;
}

// The first face of the body on a surface of `type` (for planes: with the given outward normal z).
shared_ptr<IVEKTopolFace> FaceOf(const shared_ptr<IVEKTopolBody>& body, vek_long type, double normalZ = 0.0) {
  for (const shared_ptr<IVEKTopolFace>& face : FacesOf(body)) {
    if (SurfaceType(face) != type) continue;
    if (type == eVEKSurfacePlane) {
      double normal[3] = {0, 0, 0};
      face->GetPlaneNormal(normal);
      // An upright box has face normals with z of 1, 0 or -1, so asking for 1.0 leaves only the
      // top: the sides are off by 1 and the bottom by 2.
      if (std::fabs(normal[2] - normalZ) > 1e-12) continue;
    }
    return face;
  }
  ADD_FAILURE() << "no face of type " << type;
  // IsConfused is expected to give false for a null face, so a row expecting false would still
  // match here; the failure recorded above is what keeps the test from passing.
  return shared_ptr<IVEKTopolFace>();
}

// Top's box ends at z and Bottom's starts there: Top(1.0) and Bottom(1.0) lie in the same plane
// with opposite normals.
shared_ptr<IVEKTopolFace> Top(double z) { return FaceOf(RealBox({0, 0, z - 1}, {1, 1, z}), eVEKSurfacePlane, 1.0); }
shared_ptr<IVEKTopolFace> Bottom(double z) { return FaceOf(RealBox({0, 0, z}, {1, 1, z + 1}), eVEKSurfacePlane, -1.0); }
shared_ptr<IVEKTopolFace> Side(const Point3& base, const Point3& axis, double radius) {
  return FaceOf(RealCylinder(base, axis, radius, 2.0), eVEKSurfaceCylinder);
}
shared_ptr<IVEKTopolFace> Conical(const Point3& base, const Point3& axis, double r1, double r2) {
  return FaceOf(RealCone(base, axis, r1, r2, 1.0), eVEKSurfaceCone);
}
shared_ptr<IVEKTopolFace> Spherical(const Point3& centre, double radius) {
  return FaceOf(RealSphere(centre, radius), eVEKSurfaceSphere);
}

// Only the type is set, so a row that uses this face rests on the type and not on surface
// parameters.
shared_ptr<IVEKTopolFace> FakeFaceOfType(vek_long type) {
  shared_ptr<FakeFace> face(new FakeFace);
  face->surface->type = type;
  return face;
}

TEST(FaceConfusion, ComparesSurfaceTypesAndParametersWithOneTolerance) {
  struct Case {
    const char* what;
    std::function<shared_ptr<IVEKTopolFace>()> a, b;
    bool confused;
  };
  const Case cases[] = {
      {"planes 1e-6 apart", [] { return Top(1.0); }, [] { return Top(1.0 + 1e-6); }, false},
      {"planes 1e-8 apart", [] { return Top(1.0); }, [] { return Top(1.0 + 1e-8); }, true},
      {"opposite normals through one point", [] { return Top(1.0); }, [] { return Bottom(1.0); }, true},
      {"cylinders 1 and 1 + 1e-8 with opposite axes",
       [] {
         return Side({0, 0, 0}, {0, 0, 1}, 1.0);
       },
       [] {
         return Side({0, 0, 1}, {0, 0, -1}, 1.0 + 1e-8);
       },
       true},
      {"cylinders 1 and 1.001",
       [] {
         return Side({0, 0, 0}, {0, 0, 1}, 1.0);
       },
       [] {
         return Side({0, 0, 0}, {0, 0, 1}, 1.001);
       },
       false},
      {"cylinder axis points apart along the axis",
       [] {
         return Side({0, 0, 0}, {0, 0, 1}, 1.0);
       },
       [] {
         // The solids span z 0 to 2 and 5 to 7 and never meet, yet both sides lie on the same
         // endless cylinder.
         return Side({0, 0, 5}, {0, 0, 1}, 1.0);
       },
       true},
      {"cylinder axes 0.01 apart sideways",
       [] {
         return Side({0, 0, 0}, {0, 0, 1}, 1.0);
       },
       [] {
         return Side({0.01, 0, 0}, {0, 0, 1}, 1.0);
       },
       false},
      {"one cone built twice",
       [] {
         return Conical({0, 0, 0}, {0, 0, 1}, 1.0, 2.0);
       },
       [] {
         return Conical({0, 0, 0}, {0, 0, 1}, 1.0, 2.0);
       },
       true},
      {"cones on one axis line opening opposite ways",
       [] {
         return Conical({0, 0, 0}, {0, 0, 1}, 1.0, 2.0);
       },
       [] {
         // Swapping the radii keeps the axis line and the slope but moves the apex: radius 1 + z
         // vanishes at z = -1, radius 2 - z at z = 2.
         return Conical({0, 0, 0}, {0, 0, 1}, 2.0, 1.0);
       },
       false},
      {"spheres with centres 1e-6 apart",
       [] {
         return Spherical({0, 0, 0}, 2.0);
       },
       [] {
         return Spherical({1e-6, 0, 0}, 2.0);
       },
       false},
      {"one sphere built twice",
       [] {
         return Spherical({0, 0, 0}, 2.0);
       },
       [] {
         return Spherical({0, 0, 0}, 2.0);
       },
       true},
      {"plane and cylinder", [] { return Top(1.0); },
       [] {
         return Side({0, 0, 0}, {0, 0, 1}, 1.0);
       },
       false},
      {"plane and a surface confused with every surface", [] { return Top(1.0); },
       [] { return FakeFaceOfType(eVEKSurfaceAny); }, true},
      {"two tori, compared by type only", [] { return FakeFaceOfType(eVEKSurfaceTorus); },
       [] { return FakeFaceOfType(eVEKSurfaceTorus); }, true},
      {"a null face", [] { return Top(1.0); }, [] { return shared_ptr<IVEKTopolFace>(); }, false},
  };
  for (const Case& c : cases) {
    const shared_ptr<IVEKTopolFace> a = c.a();
    const shared_ptr<IVEKTopolFace> b = c.b();
    EXPECT_EQ(c.confused, VEK_Geometry::IsConfused(a, b)) << c.what;
    // The swapped call also puts the null face and the match-all surface first.
    EXPECT_EQ(c.confused, VEK_Geometry::IsConfused(b, a)) << c.what << " (swapped)";
  }
}

}  // namespace
}  // namespace vek_test
