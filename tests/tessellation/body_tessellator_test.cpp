// The body tessellator's operations on the fake kernel: inputs, settings and the four kinds of result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tessellation/body_tessellator.h"
#include "tests/support/fake_kernel.h"
#include "tests/tessellation/tess_test_support.h"

namespace {

using testing::ElementsAre;
using vek_test::FakeBody;
using vek_test::MakeFakeBody;

// Drives the body tessellator on fake bodies and edges and checks both what it returns and what it
// asked of the kernel. A test makes a new tessellator, adds its input, sets model size and
// options, and then tessellates. The fake's script records the tolerances, options and number of
// tessellations it was asked for, which is how settings are seen to arrive. GetFaceTriangles
// depends on an earlier TessellateFaces call for the same body, since it reads the faces cached
// there.
shared_ptr<IVEKBodyTesselator> NewTessellator() {
  shared_ptr<IVEKBodyTesselator> tessellator;
  EXPECT_EQ(VEKTesselatorUtils::GetBodyTesselator(tessellator), VEK_OK);
  return tessellator;
}

// Reaches the concrete class through a reference cast, which throws std::bad_cast on another type
// rather than giving a null pointer.
double ModelSize(const shared_ptr<IVEKBodyTesselator>& tessellator) {
  return dynamic_cast<CBodyTessellator&>(*tessellator).GetModelSize();
}

// With no input the results differ by operation: TessellateToData returns VEK_OK and leaves the
// data empty, while the other three tessellating calls return VEK_NOT_AVAILABLE.
TEST(BodyTessellatorTest, ANewTessellatorHasNothingToTessellate) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  CBodyTesselation collector;
  EXPECT_EQ(tessellator->TessellateToFaces(&collector), VEK_NOT_AVAILABLE);
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  EXPECT_EQ(tessellator->TessellateBodies(vertices, normals), VEK_NOT_AVAILABLE);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  EXPECT_EQ(tessellator->TessellateToData(data), VEK_OK);
  EXPECT_FALSE(data->HasData());
  vek_shared_array<double> points;
  EXPECT_EQ(tessellator->TessellateEdge(points), VEK_NOT_AVAILABLE);
  EXPECT_TRUE(tessellator->GetProxiedObject().empty());
  EXPECT_TRUE(tessellator->GetProxyContext().empty());
}

TEST(BodyTessellatorTest, NullInputsAreRefused) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  EXPECT_EQ(tessellator->AddBody(shared_ptr<IVEKTopolBody>()), VEK_NOT_AVAILABLE);
  EXPECT_EQ(tessellator->AddEntry(nullptr), VEK_NOT_AVAILABLE);
  EXPECT_EQ(tessellator->SetEdge(shared_ptr<IVEKTopolEdge>()), VEK_NOT_AVAILABLE);
  // The start value is one no real count can have, so the check below shows that a refused call
  // does not write the face count.
  int faces = -1;
  double tolerance = -1.0;
  EXPECT_EQ(tessellator->TessellateFaces(shared_ptr<IVEKTopolBody>(), faces, tolerance), VEK_NOT_AVAILABLE);
  EXPECT_EQ(faces, -1);
}

TEST(BodyTessellatorTest, GetInterfaceGivesBothInterfacesAndTheRoot) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  shared_ptr<IVEKBodyTesselator> same;
  // The any holds a pointer to the caller's shared_ptr, and the type of that pointer says which
  // interface is wanted. Assigning another address to target therefore changes the request.
  boost::any target = &same;
  EXPECT_EQ(tessellator->GetInterface(target), VEK_OK);
  EXPECT_EQ(same, tessellator);
  shared_ptr<IVEKProxyObject> proxy;
  target = &proxy;
  EXPECT_EQ(tessellator->GetInterface(target), VEK_OK);
  EXPECT_TRUE(proxy);
  shared_ptr<IVEKUnknown> unknown;
  target = &unknown;
  EXPECT_EQ(tessellator->GetInterface(target), VEK_OK);
  // The tessellator does not offer IVEKTessData, so this must end in VEK_NO_INTERFACE.
  shared_ptr<IVEKTessData> other;
  target = &other;
  EXPECT_EQ(tessellator->GetInterface(target), VEK_NO_INTERFACE);
}

TEST(BodyTessellatorTest, ModelSizeIsTheDiagonalOfTheBodiesBoxOrTheGivenSize) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  // These boxes hold the three minima and then the three maxima. Together the two span 0..3 by
  // 0..1 by 0..1, so the diagonal is sqrt(9 + 1 + 1) = sqrt(11).
  const double a[6] = {0, 0, 0, 1, 1, 1};
  const double b[6] = {2, 0, 0, 3, 1, 1};
  tessellator->AddBody(MakeFakeBody(1, a));
  tessellator->AddBody(MakeFakeBody(1, b));
  // Zero asks for the size to be computed from the bodies, so they have to be added before this
  // call. A positive value, as with 42 below, is taken as it is.
  EXPECT_EQ(tessellator->SetTolerance(0.0), VEK_OK);
  EXPECT_DOUBLE_EQ(ModelSize(tessellator), std::sqrt(11.0));
  tessellator->SetTolerance(42.0);
  EXPECT_DOUBLE_EQ(ModelSize(tessellator), 42.0);
  EXPECT_DOUBLE_EQ(ModelSize(NewTessellator()), 0.0);
}

// SetTolerance is not called here. The box has a diagonal of 10, and the kernel must be asked for
// 10 * 0.00025 = 0.0025; without the size computed first it would be asked for 0.
TEST(BodyTessellatorTest, TessellatingComputesAMissingModelSizeFirst) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  const double box[6] = {0, 0, 0, 10, 0, 0};
  const shared_ptr<FakeBody> body = MakeFakeBody(1, box);
  tessellator->AddBody(body);
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  EXPECT_EQ(tessellator->TessellateBodies(vertices, normals), VEK_OK);
  ASSERT_EQ(body->script->surfaceTolerances.size(), 1u);
  EXPECT_DOUBLE_EQ(body->script->surfaceTolerances[0], 0.0025);
}

// Entries are not measured: with entries alone the model size stays 0, and so does the chord
// tolerance handed to the kernel, which then sizes each body itself.
TEST(BodyTessellatorTest, AnEntriesOnlyTessellatorLeavesTheModelSizeAtZero) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  BodyEntry entry;
  const double box[6] = {0, 0, 0, 0, 10, 0};
  const shared_ptr<FakeBody> body = MakeFakeBody(1, box);
  entry.body = body;
  tessellator->AddEntry(&entry);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(1);
  data->SetFaceMode(2);
  EXPECT_EQ(tessellator->TessellateToData(data), VEK_OK);
  EXPECT_EQ(ModelSize(tessellator), 0.0);
  EXPECT_THAT(body->script->surfaceTolerances, ElementsAre(0.0));
  EXPECT_EQ(data->GetFaceCount(), 1);
  // Six vertices are two triangles with no shared corners. Face data is counted from 0 here,
  // whereas GetFaceTriangles counts faces from 1.
  EXPECT_EQ(data->GetFaceData(0)->GetVertexCount(), 6);
}

TEST(BodyTessellatorTest, TessellateBodiesGivesNormalsAsTheOptionsSay) {
  struct Case {
    bool withNormals;
    bool perTriangle;
    std::size_t normalFloats;  // for 2 triangles
  };
  // Two triangles have 2 * 3 * 3 = 18 vertex floats. Normals take 2 * 3 = 6 floats with one per
  // triangle and 18 with one per vertex; the last case expects the 5 elements set beforehand.
  const Case cases[] = {{true, true, 6}, {true, false, 18}, {false, false, 5}};
  for (const Case& c : cases) {
    const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
    tessellator->AddBody(MakeFakeBody(1));
    tessellator->SetTolerance(1.0);
    tessellator->SetNormalOptions(c.withNormals, c.perTriangle);
    vek_shared_array<float> vertices;
    vek_shared_array<float> normals;
    normals.resize(5);  // left alone without normals
    ASSERT_EQ(tessellator->TessellateBodies(vertices, normals), VEK_OK);
    EXPECT_EQ(vertices.size(), 18u);
    EXPECT_EQ(normals.size(), c.normalFloats);
    if (c.withNormals) {
      // The expected normal is (0, 0, 1) throughout, so each third float is 1 and the others are
      // 0.
      for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_FLOAT_EQ(normals[i], i % 3 == 2 ? 1.0f : 0.0f);
    }
  }
}

// The second call gives 18 old floats and 18 new ones, 36 in all. A caller that wants one set of
// triangles must not call twice on the same tessellator.
TEST(BodyTessellatorTest, ASecondTessellateBodiesReturnsTheFirstTrianglesAgainWithTheNewOnes) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  tessellator->AddBody(MakeFakeBody(1));
  tessellator->SetTolerance(1.0);
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  tessellator->TessellateBodies(vertices, normals);
  EXPECT_EQ(vertices.size(), 18u);
  tessellator->TessellateBodies(vertices, normals);
  EXPECT_EQ(vertices.size(), 36u);
  EXPECT_EQ(normals.size(), 36u);
}

TEST(BodyTessellatorTest, TheFaceCacheIsFilledOnceInFineModeWithoutTheOption) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  const shared_ptr<FakeBody> body = MakeFakeBody(3);
  // Five facets over three faces give the faces unequal shares, so a mix-up of face ranges would
  // show.
  body->script->facetCount = [](int) { return 5; };
  tessellator->AddBody(body);
  tessellator->SetTolerance(10.0);
  // Set so that the empty options list below means something: filling the face cache does not pass
  // this option to the kernel.
  tessellator->SetTessellatorOption(true, 4);
  int faceCount = 0;
  double tolerance = 0.0;
  ASSERT_EQ(tessellator->TessellateFaces(body, faceCount, tolerance), VEK_OK);
  EXPECT_EQ(faceCount, 3);
  // Fine mode asks for 10 * 0.00005 = 0.0005, a fifth of the 0.0025 that ordinary mode uses for
  // the same size.
  EXPECT_DOUBLE_EQ(tolerance, 0.0005);
  EXPECT_TRUE(body->script->options.empty());

  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  shared_ptr<IVEKTopolFace> face;
  // Face numbers run from 1 to the face count, so with three faces both 0 and 4 are out of range
  // and 3 means faces[2].
  EXPECT_EQ(tessellator->GetFaceTriangles(body, 0, vertices, normals, face), VEK_NOT_AVAILABLE);
  EXPECT_EQ(tessellator->GetFaceTriangles(body, 4, vertices, normals, face), VEK_NOT_AVAILABLE);
  ASSERT_EQ(tessellator->GetFaceTriangles(body, 3, vertices, normals, face), VEK_OK);
  EXPECT_EQ(face, body->faces[2]);
  EXPECT_EQ(vertices.size(), 18u);  // facets 3 and 4
  EXPECT_EQ(normals.size(), 18u);
  // The first coordinate carries the facet's number, so 3 shows that the range begins at facet 3.
  EXPECT_FLOAT_EQ(vertices[0], 3.0f);

  // Bodies added later are never cached; the first body's tessellation is not repeated.
  const shared_ptr<FakeBody> later = MakeFakeBody(1);
  tessellator->AddBody(later);
  EXPECT_EQ(tessellator->TessellateFaces(later, faceCount, tolerance), VEK_NOT_AVAILABLE);
  EXPECT_EQ(tessellator->TessellateFaces(body, faceCount, tolerance), VEK_OK);
  // Two successful TessellateFaces calls for this body, but one kernel tessellation: the second
  // was answered from the cache.
  EXPECT_EQ(body->script->tessellations, 1);
}

// The call reports VEK_NOT_AVAILABLE yet still sets face. A caller must go by the result code,
// since a face that is set does not mean there are triangles.
TEST(BodyTessellatorTest, AFaceWithoutTrianglesIsStillNamed) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  const shared_ptr<FakeBody> body = MakeFakeBody(3);
  body->script->facetCount = [](int) { return 1; };  // only the last face gets a facet
  tessellator->AddBody(body);
  tessellator->SetTolerance(1.0);
  int faceCount = 0;
  double tolerance = 0.0;
  tessellator->TessellateFaces(body, faceCount, tolerance);
  vek_shared_array<float> vertices;
  vek_shared_array<float> normals;
  shared_ptr<IVEKTopolFace> face;
  EXPECT_EQ(tessellator->GetFaceTriangles(body, 1, vertices, normals, face), VEK_NOT_AVAILABLE);
  EXPECT_EQ(face, body->faces[0]);
}

// Cached faces are read with the normal options of the moment, whatever they were when the cache
// was filled: per-vertex normals become their triangle's average, a triangle's normal goes to each
// of its vertices, a cache without normals gives none, and without normals now the array is left alone.
TEST(BodyTessellatorTest, CachedFacesAreReadWithTheNormalOptionsOfTheMoment) {
  struct Case {
    bool cachedWithNormals;
    bool cachedPerTriangle;
    bool withNormals;
    bool perTriangle;
    std::size_t normalFloats;  // for 2 triangles
  };
  // Case one spreads 2 cached normals over 6 vertices, giving 18 floats; case two averages 18
  // floats down to 6. The fifth asks for normals the cache does not have and gets an empty array,
  // and the sixth wants none and keeps the 4 elements set beforehand.
  const Case cases[] = {{true, true, true, false, 18},  {true, false, true, true, 6},   {true, true, true, true, 6},
                        {true, false, true, false, 18}, {false, false, true, false, 0}, {true, false, false, false, 4}};
  for (const Case& c : cases) {
    const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
    const shared_ptr<FakeBody> body = MakeFakeBody(1);
    tessellator->AddBody(body);
    tessellator->SetTolerance(1.0);
    tessellator->SetNormalOptions(c.cachedWithNormals, c.cachedPerTriangle);
    int faceCount = 0;
    double tolerance = 0.0;
    ASSERT_EQ(tessellator->TessellateFaces(body, faceCount, tolerance), VEK_OK);
    // The options change after the cache is filled, and TessellateFaces is not called again, so
    // the conversion has to happen while reading.
    tessellator->SetNormalOptions(c.withNormals, c.perTriangle);
    vek_shared_array<float> vertices;
    vek_shared_array<float> normals;
    // Four is the size of no converted result, so an array left alone cannot be mistaken for a
    // filled one.
    normals.resize(4);
    shared_ptr<IVEKTopolFace> face;
    ASSERT_EQ(tessellator->GetFaceTriangles(body, 1, vertices, normals, face), VEK_OK);
    EXPECT_EQ(vertices.size(), 18u);
    ASSERT_EQ(normals.size(), c.normalFloats) << c.cachedPerTriangle << c.perTriangle;
    // Without normals the array still has its preset elements, which say nothing about directions.
    if (!c.withNormals) continue;
    for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_FLOAT_EQ(normals[i], i % 3 == 2 ? 1.0f : 0.0f);
  }
}

TEST(BodyTessellatorTest, TessellateToFacesAndToDataFillTheCallersContainers) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  tessellator->AddBody(MakeFakeBody(2));
  tessellator->SetTolerance(1.0);
  CBodyTesselation collector;
  EXPECT_EQ(tessellator->TessellateToFaces(&collector), VEK_OK);
  EXPECT_EQ(collector.faces.size(), 2u);
  // The ordinary share of the model size again, here 1 * 0.00025.
  EXPECT_DOUBLE_EQ(collector.chordTolerance, 0.00025);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  EXPECT_EQ(tessellator->TessellateToData(data), VEK_OK);
  // The count covers the whole body: two triangles of three vertices, not six per face.
  EXPECT_EQ(data->GetVertexCount(), 6);
  ASSERT_NE(data->GetNormals(), nullptr);
}

TEST(BodyTessellatorTest, SettingsReachTheDriver) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  tessellator->AddBody(body);
  tessellator->SetTolerance(1.0);
  tessellator->SetFineTessellation(true);
  tessellator->SetTessellatorOption(true, 7);
  // An explicit setting wins over the model size. With size 1 in fine mode the request would
  // otherwise be 0.00005, but the kernel must see 0.125.
  ToleranceSetting setting{0, 0.125};
  tessellator->SetToleranceSetting(&setting);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(1);
  tessellator->TessellateToData(data);
  ASSERT_EQ(body->script->surfaceTolerances.size(), 1u);
  EXPECT_DOUBLE_EQ(body->script->surfaceTolerances[0], 0.125);
  // Unlike the filling of the face cache, TessellateToData does hand the option to the kernel.
  EXPECT_THAT(body->script->options, ElementsAre(std::make_pair(true, 7)));

  struct Cancel : ITessellationMonitor {
    bool IsCancelled(int) override { return true; }
  } monitor;
  // The tessellator is given the address of a local object, so no tessellation may run after it
  // has gone out of scope.
  tessellator->SetMonitor(&monitor);
  // Cancelling is not reported as an error. The result is VEK_OK, and the count that stays at 1
  // shows the kernel was not asked again.
  EXPECT_EQ(tessellator->TessellateToData(data), VEK_OK);
  EXPECT_EQ(body->script->tessellations, 1);
}

TEST(BodyTessellatorTest, TessellateEdgeAsksForAChordOfTheEdgeLength) {
  const shared_ptr<IVEKBodyTesselator> tessellator = NewTessellator();
  const shared_ptr<vek_test::FakeEdge> edge(new vek_test::FakeEdge);
  edge->curve->length = 10.0;
  edge->curve->polyline = {0, 0, 0, 5, 0, 0, 10, 0, 0};
  tessellator->SetEdge(edge);
  vek_shared_array<double> points;
  EXPECT_EQ(tessellator->TessellateEdge(points), VEK_OK);
  EXPECT_EQ(points.size(), 9u);
  ASSERT_EQ(edge->curve->requestedTolerances.size(), 1u);
  // An edge is measured by its own length, not by a model size: 10 * 0.0003 = 0.003. The three
  // points of the polyline come back as nine doubles.
  EXPECT_NEAR(edge->curve->requestedTolerances[0], 0.003, 1e-15);
}

}  // namespace
