// The tessellator, outlines and face records on bodies of the real kernel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tessellation/body_tessellator.h"
#include "tests/support/real_bodies.h"
#include "tests/tessellation/tess_test_support.h"

namespace {

using vek_test::RealBox;
using vek_test::RealCylinder;
using vek_test::RealSphere;
using vek_test::RealUnitCube;

// The products are formed in double so that float rounding does not eat into the tight tolerances
// below.
double Length(const float* v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An empty list
// gives a tessellator without bodies, as the edge test at the end needs.
shared_ptr<IVEKBodyTesselator> TessellatorOf(const std::vector<shared_ptr<IVEKTopolBody>>& bodies) {
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  for (const shared_ptr<IVEKTopolBody>& body : bodies) EXPECT_EQ(tessellator->AddBody(body), VEK_OK);
  return tessellator;
}

// The triangle's corners in order give its normal's side (counter-clockwise seen from outside).
void ExpectOutward(const float* t, const float* normal) {
  // The cross product of the two sides from the first corner points to the side from which the
  // corners run counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). A triangle without
  // area fails too, since its product is 0 and the check is strict.
  const double e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
  const double e2[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
  const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  EXPECT_GT(cross[0] * normal[0] + cross[1] * normal[1] + cross[2] * normal[2], 0.0);
}

TEST(RealBodyTest, TwoUnitCubesGiveTheModelSizeOfTheirCommonBox) {
  // The cubes span x from 0 to 3 and y and z from 0 to 1, so the diagonal is the root of 9 + 1 + 1
  // = 11.
  const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({RealUnitCube({0, 0, 0}), RealUnitCube({2, 0, 0})});
  EXPECT_EQ(tessellator->SetTolerance(0.0), VEK_OK);
  EXPECT_NEAR(dynamic_cast<CBodyTessellator&>(*tessellator).GetModelSize(), std::sqrt(11.0), 1e-9);
}

// Entries alone leave the model size at 0; the kernel then tessellates each body for its own size.
TEST(RealBodyTest, EntriesAloneAreTessellatedForTheirOwnSize) {
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  BodyEntry entry;
  // The entry is passed by address, so it has to outlive the tessellation below.
  entry.body = RealSphere({0, 0, 0}, 3);
  tessellator->AddEntry(&entry);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  ASSERT_EQ(tessellator->TessellateToData(data), VEK_OK);
  // The size is still 0 after the run: the size used for the sphere is not written back to the
  // tessellator.
  EXPECT_EQ(dynamic_cast<CBodyTessellator&>(*tessellator).GetModelSize(), 0.0);
  ASSERT_GT(data->GetVertexCount(), 0);
  // The sphere is centred on the origin, so the length of a vertex is its distance from the
  // centre.
  for (int i = 0; i < data->GetVertexCount(); ++i) EXPECT_NEAR(Length(data->GetVertices() + 3 * i), 3.0, 0.01);
}

// Two triangles on each of six faces make 12, with 9 floats of corners each. Normals take 108
// floats per vertex or 36 per triangle.
TEST(RealBodyTest, ABoxGivesTwelveOutwardTrianglesWithUnitNormalsPerVertexOrPerTriangle) {
  for (const bool perTriangle : {false, true}) {
    const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({RealBox({0, 0, 0}, {1, 2, 3})});
    tessellator->SetNormalOptions(true, perTriangle);
    vek_shared_array<float> vertices;
    vek_shared_array<float> normals;
    ASSERT_EQ(tessellator->TessellateBodies(vertices, normals), VEK_OK);
    ASSERT_EQ(vertices.size(), 12u * 9);
    // Normals stored for each triangle: one shared by its corners, or one for each corner.
    const std::size_t stride = perTriangle ? 1 : 3;
    ASSERT_EQ(normals.size(), 12u * 3 * stride);
    for (std::size_t t = 0; t < 12; ++t) {
      const float* triangle = vertices.data() + 9 * t;
      for (std::size_t k = 0; k < (perTriangle ? 1u : 3u); ++k) {
        // The offset comes to 3 * stride * t floats, plus 3 for each further corner. Triangle 2
        // starts at float 6 with one normal per triangle and at float 18 with three.
        const float* normal = normals.data() + 9 * stride * t / 3 + 3 * k;
        EXPECT_NEAR(Length(normal), 1.0, 1e-6);
        ExpectOutward(triangle, normal);
        // On a box face every vertex sits on the face that the normal points out of.
        for (int axis = 0; axis < 3; ++axis) {
          // A box normal has one component of 1 or -1 and two near 0, so 0.5 picks out the axis it
          // points along.
          if (std::fabs(normal[axis]) < 0.5) continue;
          const float extent[3] = {1, 2, 3};
          // The box starts at the origin, so a normal along +y means y = 2 for all three corners
          // and one along -y means y = 0.
          const float side = normal[axis] > 0 ? extent[axis] : 0.0f;
          for (int v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(triangle[3 * v + axis], side);
        }
      }
    }
  }
}

TEST(RealBodyTest, FaceRecordsOfABoxArePlanarWithOneNormalAndTheirArea) {
  const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({RealBox({0, 0, 0}, {1, 2, 3})});
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  data->SetFaceMode(2);
  ASSERT_EQ(tessellator->TessellateToData(data), VEK_OK);
  ASSERT_EQ(data->GetFaceCount(), 6);
  double area = 0.0;
  for (int i = 0; i < 6; ++i) {
    IVEKFaceTessData* face = data->GetFaceData(i);
    EXPECT_TRUE(face->IsPlanar());
    EXPECT_EQ(face->GetVertexCount(), 6);
    // A planar record is read for a single normal here, three floats in all, and both triangles of
    // the face are checked against it.
    EXPECT_NEAR(Length(face->GetNormals()), 1.0, 1e-6);
    for (int t = 0; t < 2; ++t) ExpectOutward(face->GetVertices() + 9 * t, face->GetNormals());
    area += face->GetArea();
  }
  // The sides are 1 by 2, 2 by 3 and 1 by 3, each twice, for a total of 22.
  EXPECT_NEAR(area, 2 * (1 * 2 + 2 * 3 + 1 * 3), 1e-6);
  // In face mode 2 the triangles are found in the face records alone, and the container's own
  // vertex buffer stays empty.
  EXPECT_EQ(data->GetVertexCount(), 0);
}

TEST(RealBodyTest, ACylindersSideKeepsNormalsPerVertexWhileItsCapsAreFlat) {
  const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({RealCylinder({0, 0, 0}, {0, 0, 1}, 2.0, 5.0)});
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  data->SetFaceMode(2);
  tessellator->TessellateToData(data);
  ASSERT_EQ(data->GetFaceCount(), 3);
  int curved = 0;
  for (int i = 0; i < 3; ++i) {
    IVEKFaceTessData* face = data->GetFaceData(i);
    ASSERT_GT(face->GetVertexCount(), 0);
    // The loop below reads one normal per vertex, which a planar cap's record does not promise:
    // the box test above relies on a single one.
    if (face->IsPlanar()) continue;
    ++curved;
    // Radial unit normals at every vertex of the side.
    for (int v = 0; v < face->GetVertexCount(); ++v) {
      const float* p = face->GetVertices() + 3 * v;
      const float* n = face->GetNormals() + 3 * v;
      EXPECT_NEAR(Length(n), 1.0, 1e-5);
      EXPECT_NEAR(n[2], 0.0, 1e-5);
      // The axis is the z axis, so the x and y of a side vertex give the direction away from it. A
      // positive product means that the normal points out of the cylinder, not into it.
      EXPECT_GT(n[0] * p[0] + n[1] * p[1], 0.0);
    }
  }
  // Of the three faces only the side may be curved. A cap without the planar mark would raise the
  // count to 2.
  EXPECT_EQ(curved, 1);
}

TEST(RealBodyTest, ASpheresVerticesLieOnIt) {
  const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({RealSphere({1, 1, 1}, 3.0)});
  tessellator->SetTolerance(0.0);
  // The box around a sphere of radius 3 is a cube of side 6, whose diagonal is 6 times the root of
  // 3, about 10.39.
  EXPECT_NEAR(dynamic_cast<CBodyTessellator&>(*tessellator).GetModelSize(), 6.0 * std::sqrt(3.0), 1e-6);
  // A coarse chord keeps the kernel's mesher quick.
  tessellator->SetTolerance(100.0);
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  ASSERT_EQ(tessellator->TessellateBodies(vertices, normals), VEK_OK);
  // Nine floats make a triangle, so this asks for more than 100 of them, enough for the check
  // below to mean something.
  EXPECT_GT(vertices.size(), 9u * 100);
  double worst = 0.0;
  for (std::size_t v = 0; v < vertices.size() / 3; ++v) {
    const float* p = vertices.data() + 3 * v;
    const float d[3] = {p[0] - 1, p[1] - 1, p[2] - 1};
    // A coarse chord moves the triangles' insides away from the sphere but not their vertices,
    // which is why the limit can stay near float precision whatever the tolerance.
    worst = std::max(worst, std::fabs(Length(d) - 3.0));
  }
  EXPECT_LT(worst, 1e-5);
}

// Fills the cache with TessellateFaces and then reads it face by face. The face numbers run from 1
// to the returned count, while the list of kernel faces starts at 0.
TEST(RealBodyTest, TheFaceCacheHoldsEachFacesTrianglesInFineMode) {
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, 1.0, 2.0);
  const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({cylinder});
  int faces = 0;
  double tolerance = 0.0;
  ASSERT_EQ(tessellator->TessellateFaces(cylinder, faces, tolerance), VEK_OK);
  EXPECT_EQ(faces, 3);
  // Fine mode takes 0.005 % of the model size. Radius 1 and height 2 give a 2 by 2 by 2 box with a
  // diagonal of about 3.464, so the tolerance is about 0.000173.
  EXPECT_NEAR(tolerance, 0.005 / 100 * std::sqrt(2.0 * 2.0 + 2.0 * 2.0 + 2.0 * 2.0), 1e-9);
  const std::vector<shared_ptr<IVEKTopolFace>> kernelFaces = vek_test::FacesOf(cylinder);
  for (int i = 1; i <= faces; ++i) {
    vek_shared_array<float> vertices;
    vek_shared_array<float> normals;
    shared_ptr<IVEKTopolFace> face;
    ASSERT_EQ(tessellator->GetFaceTriangles(cylinder, i, vertices, normals, face), VEK_OK);
    // Compares handles, so the cache has to return the very face object that the kernel lists at
    // that place.
    EXPECT_EQ(face, kernelFaces[static_cast<std::size_t>(i) - 1]);
    EXPECT_EQ(vertices.size() % 9, 0u);
    // Equal sizes mean one normal per vertex, the layout in use when SetNormalOptions has not been
    // called.
    EXPECT_EQ(normals.size(), vertices.size());
  }
}

// A cache filled with one normal layout reads in the other as a cache filled that way would.
TEST(RealBodyTest, CachedNormalsReadInTheOtherLayoutMatchAFreshCache) {
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, 1.0, 2.0);
  // Each call builds its own tessellator and so starts with an empty cache. The layout is set once
  // before the cache is filled and again before face 1 is read, so with two different flags the
  // read has to convert.
  const auto sideNormals = [&](bool cachedPerTriangle, bool perTriangle) {
    const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({cylinder});
    tessellator->SetNormalOptions(true, cachedPerTriangle);
    int faces = 0;
    double tolerance = 0.0;
    EXPECT_EQ(tessellator->TessellateFaces(cylinder, faces, tolerance), VEK_OK);
    tessellator->SetNormalOptions(true, perTriangle);
    vek_shared_array<float> vertices;
    vek_shared_array<float> normals;
    shared_ptr<IVEKTopolFace> face;
    EXPECT_EQ(tessellator->GetFaceTriangles(cylinder, 1, vertices, normals, face), VEK_OK);
    return std::vector<float>(normals.begin(), normals.end());
  };
  for (const bool perTriangle : {true, false}) {
    const std::vector<float> fresh = sideNormals(perTriangle, perTriangle);
    const std::vector<float> converted = sideNormals(!perTriangle, perTriangle);
    // In the per-vertex round the fresh normals serve for the size only. Normals kept per triangle
    // cannot bring back the ones that differ from corner to corner, so the values are compared
    // with repeated triangle normals instead.
    ASSERT_EQ(converted.size(), fresh.size());
    ASSERT_FALSE(fresh.empty());
    // Per vertex from per triangle: every corner gets its triangle's normal.
    const std::vector<float> expected = perTriangle ? fresh : [&] {
      const std::vector<float> triangles = sideNormals(true, true);
      std::vector<float> corners;
      // Repeats each triangle's three floats for its three corners, so 3 floats grow to 9 per
      // triangle and match the per-vertex size.
      for (std::size_t t = 0; t < triangles.size() / 3; ++t)
        for (int k = 0; k < 3; ++k) corners.insert(corners.end(), &triangles[3 * t], &triangles[3 * t] + 3);
      return corners;
    }();
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_NEAR(converted[i], expected[i], 1e-6) << i;
  }
}

TEST(RealBodyTest, TheOutlinesOfABoxAreItsTwelveEdges) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  // Set up ahead of the outline calls so that the check at the end covers both ways of getting
  // them.
  tess_test::LogCapture log;
  float* buffer = nullptr;
  vek_long count = 0;
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(box, buffer, count, 1.0, 50));
  EXPECT_EQ(count, 12);
  // Every segment runs along one axis with its ends on the box's corners.
  for (vek_long s = 0; s < count; ++s) {
    const float* a = buffer + 6 * s;
    int changed = 0;
    // Counts the coordinates that differ between the two ends. A result of 0 would be a segment
    // without length, and 2 or 3 a diagonal.
    for (int axis = 0; axis < 3; ++axis) changed += a[axis] != a[3 + axis] ? 1 : 0;
    EXPECT_EQ(changed, 1);
  }
  // The caller owns the block and gives it back through FreeBlock, the counterpart of the
  // allocation inside the library.
  vek::tess::FreeBlock(buffer);

  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  // Only the outline mode is set, so the run adds the 12 segments and no triangles.
  data->SetOutlineMode(1);
  const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({box});
  tessellator->TessellateToData(data);
  EXPECT_EQ(data->GetOutlineCount(), 12);
  EXPECT_EQ(data->GetVertexCount(), 0);
  EXPECT_TRUE(log.lines.empty());
}

// Checks the first circular edge it finds and returns. The cylinder's straight edge is passed
// over, and the failure at the end is reached only if no edge is a circle.
TEST(RealBodyTest, ACircularEdgeBecomesAPolylineCloseToItsCircle) {
  const shared_ptr<IVEKTopolBody> cylinder = RealCylinder({0, 0, 0}, {0, 0, 1}, 2.0, 1.0);
  for (const shared_ptr<IVEKTopolEdge>& edge : vek_test::EdgesOf(cylinder)) {
    double start[3], end[3], t0, t1, ts, te;
    vek_long kind = 0;
    ASSERT_EQ(edge->GetEnds(start, end, t0, t1, kind, ts, te), VEK_OK);
    if (kind != eVEKCurveCircle) continue;
    // Needs no body: the edge is given to the tessellator directly.
    const shared_ptr<IVEKBodyTesselator> tessellator = TessellatorOf({});
    tessellator->SetEdge(edge);
    vek_shared_array<double> points;
    ASSERT_EQ(tessellator->TessellateEdge(points), VEK_OK);
    // More than eight points, which rules out a bare chord between the edge's ends.
    ASSERT_GT(points.size(), 3u * 8);
    for (std::size_t p = 0; p < points.size() / 3; ++p)
      EXPECT_NEAR(std::hypot(points[3 * p], points[3 * p + 1]), 2.0, 1e-9);
    return;
  }
  FAIL() << "the cylinder has no circular edge";
}

}  // namespace
