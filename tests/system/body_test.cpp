// Kernel bodies and faces on real shapes with known answers.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"

namespace {

using namespace vek_test;

const double kPi = std::acos(-1.0);

// The area starts at -1, which no face can have, so a call that writes nothing also fails the
// caller's comparison. EXPECT is used because ASSERT returns without a value and does not compile
// in a function that returns a double.
double AreaOf(const shared_ptr<IVEKTopolFace>& face) {
  double area = -1.0;
  EXPECT_EQ(face->GetArea(area), VEK_OK);
  return area;
}

TEST(KernelBody, BoxHasItsVolumeCentreExactBoxAndFaceAreas) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  // The first three properties are the centre, here half of each side, and the fourth is the
  // volume, 1 * 2 * 3 = 6.
  boost::array<double, 4> properties;
  ASSERT_EQ(box->GetMassProperties(1.0, properties), VEK_OK);
  EXPECT_NEAR(properties[0], 0.5, 1e-12);
  EXPECT_NEAR(properties[1], 1.0, 1e-12);
  EXPECT_NEAR(properties[2], 1.5, 1e-12);
  EXPECT_NEAR(properties[3], 6.0, 1e-12);

  double bounds[6];
  // The minimum corner comes first, then the maximum. EXPECT_DOUBLE_EQ allows only a few units in
  // the last place, so a box padded by a tolerance fails here.
  ASSERT_EQ(box->GetBox(bounds), VEK_OK);
  const double expected[6] = {0, 0, 0, 1, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(bounds[i], expected[i]) << i;

  int kind = 0;
  // Starts as the opposite of the expected answer, so a call that leaves it untouched is noticed.
  bool solid = false;
  ASSERT_EQ(box->GetBodyKind(kind), VEK_OK);
  ASSERT_EQ(box->IsSolid(solid), VEK_OK);
  EXPECT_EQ(kind, eVEKBodySolid);
  EXPECT_TRUE(solid);

  std::vector<double> areas;
  for (const auto& face : FacesOf(box)) areas.push_back(AreaOf(face));
  // Sorting frees the check from the kernel's face order: the sides 1, 2 and 3 give two faces each
  // of 2, 3 and 6.
  std::sort(areas.begin(), areas.end());
  const std::vector<double> expectedAreas = {2, 2, 3, 3, 6, 6};
  ASSERT_EQ(areas.size(), expectedAreas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], expectedAreas[i], 1e-12);
  EXPECT_EQ(EdgesOf(box).size(), 12u);
}

TEST(KernelBody, CurvedBodiesHaveTheirVolumesAndFaceCounts) {
  struct Case {
    shared_ptr<IVEKTopolBody> body;
    double volume;
    std::size_t faces;
  };
  // The cylinder is pi * 1 * 2 with a side and two ends; the sphere is 4/3 * pi * 8 with a single
  // face; the cone is pi * 4 * 3 / 3 and, with a top radius of 0, has only a side and a base.
  const Case cases[] = {
      {RealCylinder({1, 2, 3}, {0, 1, 0}, 1.0, 2.0), 2 * kPi, 3},
      {RealSphere({1, 2, 3}, 2.0), 32.0 / 3.0 * kPi, 1},
      {RealCone({0, 0, 0}, {0, 0, 1}, 2.0, 0.0, 3.0), 4 * kPi, 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MeasureOf(c.body), c.volume, 1e-9);
    EXPECT_EQ(FacesOf(c.body).size(), c.faces);
  }
}

TEST(KernelBody, FacesAreTheSameObjectsOnEveryCallAndKnowTheirBody) {
  const shared_ptr<IVEKTopolBody> body = RealCylinder({0, 0, 0}, {0, 0, 1}, 1.0, 1.0);
  const auto first = FacesOf(body);
  const auto second = FacesOf(body);
  ASSERT_EQ(first.size(), 3u);
  // Comparing vectors of shared_ptr compares addresses, so equal geometry in new objects would not
  // pass.
  EXPECT_EQ(first, second);
  for (const auto& face : first) {
    shared_ptr<IVEKTopolBody> owner;
    ASSERT_EQ(face->GetBody(owner), VEK_OK);
    EXPECT_EQ(owner.get(), body.get());
  }
}

TEST(KernelBody, FacesHandOutTheBodysEdgeObjects) {
  const shared_ptr<IVEKTopolBody> box = RealUnitCube();
  const auto bodyEdges = EdgesOf(box);
  std::vector<shared_ptr<IVEKTopolEdge>> seen;
  for (const auto& face : FacesOf(box)) {
    vek_shared_array<shared_ptr<IVEKTopolEdge>> edges;
    ASSERT_EQ(face->GetEdges(edges), VEK_OK);
    ASSERT_EQ(edges.size(), 4u);
    for (const auto& edge : edges) {
      // The search is by pointer: a face must hand out the very edge objects the body lists, not
      // equal copies of them.
      EXPECT_NE(std::find(bodyEdges.begin(), bodyEdges.end(), edge), bodyEdges.end());
      seen.push_back(edge);
    }
  }
  // Each edge of a box bounds two faces.
  std::sort(seen.begin(), seen.end());
  // std::unique drops only neighbouring repeats, hence the sort before it. Six faces with 4 edges
  // each give 24 entries, which must shrink to 12.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 12);
}

TEST(KernelBody, FaceOutlivesItsBodyWithoutOwner) {
  shared_ptr<IVEKTopolFace> face;
  {
    // The box lives only in this block, so its last reference held by the test goes at the brace
    // while the face is kept. A face that owned its body would keep it alive and fail the GetBody
    // check below.
    const shared_ptr<IVEKTopolBody> box = RealUnitCube();
    face = FacesOf(box).front();
  }
  shared_ptr<IVEKTopolBody> owner;
  EXPECT_EQ(face->GetBody(owner), VEK_NOT_AVAILABLE);
  EXPECT_FALSE(owner);
  EXPECT_NEAR(AreaOf(face), 1.0, 1e-12);
  vek_shared_array<shared_ptr<IVEKTopolEdge>> edges;
  ASSERT_EQ(face->GetEdges(edges), VEK_OK);
  EXPECT_EQ(edges.size(), 4u);
}

TEST(KernelBody, CopyIsANewBodyWithEqualGeometry) {
  const shared_ptr<IVEKTopolBody> body = RealCylinder({0, 0, 0}, {1, 0, 0}, 0.5, 3.0);
  shared_ptr<IVEKTopolBody> copy;
  ASSERT_EQ(body->Copy(copy), VEK_OK);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), body.get());
  EXPECT_NEAR(MeasureOf(copy), MeasureOf(body), 1e-12);
  // The loop pairs faces by index, so it also requires the copy to list its faces in the
  // original's order. The cylinder's side and ends differ in area, so a swap of the two kinds
  // would show.
  const auto faces = FacesOf(body);
  const auto copyFaces = FacesOf(copy);
  ASSERT_EQ(copyFaces.size(), faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    EXPECT_NE(copyFaces[i].get(), faces[i].get());
    EXPECT_NEAR(AreaOf(copyFaces[i]), AreaOf(faces[i]), 1e-12);
    shared_ptr<IVEKTopolBody> owner;
    ASSERT_EQ(copyFaces[i]->GetBody(owner), VEK_OK);
    EXPECT_EQ(owner.get(), copy.get());
  }
}

TEST(KernelBody, CopyCombinesWithItsOriginalAsAnEqualBodyWould) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {2, 2, 2});
  shared_ptr<IVEKTopolBody> copy;
  ASSERT_EQ(box->Copy(copy), VEK_OK);
  // The rod runs from z = -1 to z = 3 and sticks out of the box by 1 at each end, so only half of
  // its length of 4 counts in `rodInBox`, about 1.571.
  const shared_ptr<IVEKTopolBody> rod = RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 4);
  const double rodInBox = kPi * 0.25 * 2;
  struct Case {
    vek_long operation;
    std::vector<shared_ptr<IVEKTopolBody>> tools;
    double volume;
    std::size_t pieces;
  };
  // Box and copy coincide, so union and common give one body of 8 and subtracting leaves no body
  // at all, which must still come with error 0. With the rod, the union adds only the parts that
  // stick out: 8 + 3.142 - 1.571, about 9.571.
  const Case cases[] = {
      {eVEKBooleanUnion, {copy}, 8, 1},         {eVEKBooleanSubtract, {copy}, 0, 0},
      {eVEKBooleanCommon, {copy}, 8, 1},        {eVEKBooleanUnion, {rod, copy}, 8 + kPi * 0.25 * 4 - rodInBox, 1},
      {eVEKBooleanSubtract, {rod, copy}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    vek_long error = -1;
    const auto results = Combine(box, c.operation, c.tools, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(results.size(), c.pieces);
    EXPECT_NEAR(TotalMeasure(results), c.volume, 1e-9);
  }
  // The copy was no operand's result and stays as it was; so do its faces.
  EXPECT_NEAR(MeasureOf(copy), 8, 1e-12);
  vek_long error = -1;
  // Using the copy as a target after it served as a tool shows that the earlier operations left it
  // usable.
  EXPECT_NEAR(TotalMeasure(Combine(copy, eVEKBooleanCommon, {rod}, error)), rodInBox, 1e-9);
  for (const auto& face : FacesOf(copy)) EXPECT_NEAR(AreaOf(face), 4, 1e-12);
}

TEST(KernelBody, FaceBodyIsASheetOfThatFaceAlone) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  for (const auto& face : FacesOf(box)) {
    shared_ptr<IVEKTopolBody> sheet;
    ASSERT_EQ(face->MakeFaceBody(sheet), VEK_OK);
    ASSERT_TRUE(sheet);
    int kind = 0;
    // Starts as true because false is expected, the reverse of the solid box test.
    bool solid = true;
    ASSERT_EQ(sheet->GetBodyKind(kind), VEK_OK);
    ASSERT_EQ(sheet->IsSolid(solid), VEK_OK);
    EXPECT_EQ(kind, eVEKBodySheet);
    EXPECT_FALSE(solid);
    EXPECT_NEAR(MeasureOf(sheet), AreaOf(face), 1e-12);
    const auto sheetFaces = FacesOf(sheet);
    ASSERT_EQ(sheetFaces.size(), 1u);
    // The sheet's face keeps the outward normal of the face in the solid.
    double normal[3] = {0, 0, 0};
    double sheetNormal[3] = {0, 0, 0};
    // Asking for a plane normal works here because all faces of a box are flat.
    ASSERT_EQ(face->GetPlaneNormal(normal), VEK_OK);
    ASSERT_EQ(sheetFaces[0]->GetPlaneNormal(sheetNormal), VEK_OK);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(sheetNormal[k], normal[k]);
  }
}

TEST(KernelBody, FaceBoxesAreExactOnAnalyticSurfaces) {
  const shared_ptr<IVEKTopolBody> sphere = RealSphere({1, 1, 1}, 2.0);
  double box[6];
  // A sphere has one face, so its box is that of the whole sphere: the centre 1 minus and plus the
  // radius 2 on each axis.
  ASSERT_EQ(FacesOf(sphere).front()->GetBox(box), VEK_OK);
  const double expected[6] = {-1, -1, -1, 3, 3, 3};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-9) << i;
}

// The points of a fine mesh of each face of the body, in the body's face order: points on the surfaces.
std::vector<std::vector<std::array<double, 3>>> MeshPointsByFace(const shared_ptr<IVEKTopolBody>& body) {
  // Both tolerances are set before Tessellate runs, and the facets are read only after it. Finer
  // tolerances bring the mesh's extremes closer to the true ones, which the slack in
  // ExpectBoxHolds depends on.
  shared_ptr<IVEKTopolTessellator> tessellator;
  EXPECT_EQ(body->CreateTessellator(tessellator), VEK_OK);
  EXPECT_EQ(tessellator->SetSurfaceTolerance(0.01), VEK_OK);
  EXPECT_EQ(tessellator->SetCurveTolerance(0.01), VEK_OK);
  bool ok = false;
  EXPECT_EQ(tessellator->Tessellate(ok), VEK_OK);
  EXPECT_TRUE(ok);
  std::vector<std::vector<std::array<double, 3>>> points;
  for (const shared_ptr<IVEKTopolFace>& face : FacesOf(body)) {
    int count = 0;
    // Called twice: with a null array it gives only the count, which sizes the buffer for the
    // second call.
    EXPECT_EQ(tessellator->GetFaceFacets(face, count, nullptr), VEK_OK);
    std::vector<int> facets(static_cast<std::size_t>(count));
    EXPECT_EQ(tessellator->GetFaceFacets(face, count, facets.data()), VEK_OK);
    // Added before the facets are read, so a face without any still has its entry and the indices
    // keep matching FacesOf.
    points.emplace_back();
    for (const int facet : facets) {
      int corners = 0;
      int vertices[3];
      EXPECT_EQ(tessellator->GetFacetVertices(facet, corners, vertices), VEK_OK);
      // Three corners are read per facet, so the mesh must consist of triangles. Corners shared by
      // neighbouring facets are stored repeatedly, which does not change the extremes.
      for (const int vertex : vertices) {
        int point = 0;
        std::array<double, 3> xyz{};
        EXPECT_EQ(tessellator->GetVertexPoint(vertex, point), VEK_OK);
        EXPECT_EQ(tessellator->GetPointCoordinates(point, xyz.data()), VEK_OK);
        points.back().push_back(xyz);
      }
    }
  }
  return points;
}

// Every point lies in the box, and the box reaches no further than `slack` past the points.
void ExpectBoxHolds(const double box[6], const std::vector<std::array<double, 3>>& points, double slack) {
  // front() below needs at least one point. ASSERT leaves only this function, so the calling test
  // carries on with its next box.
  ASSERT_FALSE(points.empty());
  for (int axis = 0; axis < 3; ++axis) {
    double low = points.front()[axis];
    double high = low;
    for (const std::array<double, 3>& p : points) {
      low = std::min(low, p[axis]);
      high = std::max(high, p[axis]);
    }
    // For a lowest point at 2 and a slack of 0.2, the box must start between 1.8 and 2; the 1e-9
    // only absorbs rounding.
    EXPECT_LE(box[axis], low + 1e-9) << axis;
    EXPECT_GE(box[axis + 3], high - 1e-9) << axis;
    EXPECT_GE(box[axis], low - slack) << axis;
    EXPECT_LE(box[axis + 3], high + slack) << axis;
  }
}

TEST(KernelBody, BoxesContainFreeFormBodiesAndTheirFacesAndStayNearThem) {
  // A B-spline sheet, and a piece of it cut out by a box: a face on part of the same surface.
  vek_long error = 0;
  // The box reaches from -5 to 5 in z, well beyond the waves, so it trims the sheet only in x and
  // y. A face box taken from the whole surface would start near x = 0 instead of 2 and exceed the
  // slack.
  const std::vector<shared_ptr<IVEKTopolBody>> pieces =
      Combine(RealWavySheet(10.0, 1.5), eVEKBooleanCommon, {RealBox({2, 3, -5}, {7, 6, 5})}, error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(pieces.size(), 1u);
  // Near: within a fiftieth of the sheet's size; the control points of a surface stand off it a little.
  const double kNear = 0.2;
  for (const shared_ptr<IVEKTopolBody>& body : {RealWavySheet(10.0, 1.5), pieces.front()}) {
    const std::vector<std::vector<std::array<double, 3>>> byFace = MeshPointsByFace(body);
    const std::vector<shared_ptr<IVEKTopolFace>> faces = FacesOf(body);
    ASSERT_EQ(byFace.size(), faces.size());
    std::vector<std::array<double, 3>> all;
    double box[6];
    for (std::size_t i = 0; i < faces.size(); ++i) {
      ASSERT_EQ(faces[i]->GetBox(box), VEK_OK);
      ExpectBoxHolds(box, byFace[i], kNear);
      all.insert(all.end(), byFace[i].begin(), byFace[i].end());
    }
    ASSERT_EQ(body->GetBox(box), VEK_OK);
    // The body's box is held against the points of all its faces together, so it must cover every
    // face and still fit closely.
    ExpectBoxHolds(box, all, kNear);
  }
}

}  // namespace
