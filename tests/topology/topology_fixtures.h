// Real faces and bodies for the topology utility tests.
#pragma once

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "topology/topol_utils.h"

namespace vek_test {

inline shared_ptr<CVEKTopolUtils> MakeTopolUtils() {
  return shared_ptr<CVEKTopolUtils>(new CVEKTopolUtils, &CVEKTopolUtils::DeleteObject);
}

inline Point3 PlaneNormalOf(const shared_ptr<IVEKTopolFace>& face) {
  Point3 normal = {0, 0, 0};
  face->GetPlaneNormal(normal.data());
  return normal;
}

// The body's planar face whose normal is `normal`.
inline shared_ptr<IVEKTopolFace> FaceWithNormal(const shared_ptr<IVEKTopolBody>& body, const Point3& normal) {
  for (const shared_ptr<IVEKTopolFace>& face : FacesOf(body)) {
    const Point3 n = PlaneNormalOf(face);
    if (std::fabs(n[0] - normal[0]) + std::fabs(n[1] - normal[1]) + std::fabs(n[2] - normal[2]) < 1e-9) return face;
  }
  ADD_FAILURE() << "no face with normal (" << normal[0] << ", " << normal[1] << ", " << normal[2] << ")";
  return shared_ptr<IVEKTopolFace>();
}

inline shared_ptr<IVEKTopolFace> FaceOfType(const shared_ptr<IVEKTopolBody>& body, vek_long type) {
  for (const shared_ptr<IVEKTopolFace>& face : FacesOf(body)) {
    shared_ptr<IVEKTopolSurface> surface;
    vek_long faceType = 0;
    if (face->GetSurface(surface) == VEK_OK && surface && surface->GetSurfaceType(faceType) == VEK_OK &&
        faceType == type)
      return face;
  }
  ADD_FAILURE() << "no face of type " << type;
  return shared_ptr<IVEKTopolFace>();
}

inline double EdgeLength(const shared_ptr<IVEKTopolEdge>& edge) {
  double start[3], end[3], t0, t1, tolerance0, tolerance1;
  vek_long kind = 0;
  EXPECT_EQ(edge->GetEnds(start, end, t0, t1, kind, tolerance0, tolerance1), VEK_OK);
  return std::sqrt((start[0] - end[0]) * (start[0] - end[0]) + (start[1] - end[1]) * (start[1] - end[1]) +
                   (start[2] - end[2]) * (start[2] - end[2]));
}

inline std::vector<shared_ptr<IVEKTopolEdge>> FaceEdges(const shared_ptr<IVEKTopolFace>& face) {
  vek_shared_array<shared_ptr<IVEKTopolEdge>> edges;
  EXPECT_EQ(face->GetEdges(edges), VEK_OK);
  return std::vector<shared_ptr<IVEKTopolEdge>>(edges.begin(), edges.end());
}

// A 2 x 5 planar face (in z = 1) whose first edge is a short side. Which way round the box must
// lie for that depends on the kernel's edge order, so both are tried.
inline shared_ptr<IVEKTopolFace> RectangleWithShortFirstSide() {
  const Point3 corners[] = {{2, 5, 1}, {5, 2, 1}};
  for (const Point3& corner : corners) {
    const shared_ptr<IVEKTopolFace> face = FaceWithNormal(RealBox({0, 0, 0}, corner), {0, 0, 1});
    if (face && std::fabs(EdgeLength(FaceEdges(face)[0]) - 2.0) < 1e-12) return face;
  }
  ADD_FAILURE() << "no 2 x 5 face starts with a short side";
  return shared_ptr<IVEKTopolFace>();
}

// The 4 x 2 x 1 box with everything beyond the vertical plane through (x0, y0) and (x1, y1)
// (on the side of +x) cut away; its top face shows the cut as one side.
inline shared_ptr<IVEKTopolBody> BoxCutByVerticalPlane(double x0, double y0, double x1, double y1) {
  const double along[2] = {x1 - x0, y1 - y0};
  const double length = std::sqrt(along[0] * along[0] + along[1] * along[1]);
  const double params[9] = {(x0 + x1) / 2, (y0 + y1) / 2, 0.5, along[1] / length, -along[0] / length, 0, 20, 20, 20};
  shared_ptr<IVEKTopolBody> block;
  EXPECT_EQ(RealFactory()->CreateBlock(params, block), VEK_OK);
  vek_long error = 0;
  const std::vector<shared_ptr<IVEKTopolBody>> pieces =
      Combine(RealBox({0, 0, 0}, {4, 2, 1}), eVEKBooleanSubtract, {block}, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(pieces.size(), 1u);
  return pieces.empty() ? shared_ptr<IVEKTopolBody>() : pieces[0];
}

}  // namespace vek_test
