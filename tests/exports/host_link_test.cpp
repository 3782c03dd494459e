// A host's view: every exported entry point, reached through the shared libraries only.
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace {

// Drives the exported interfaces the way a host program does, from databases and key generators to
// wrapped bodies, topology utilities and tessellation. The helpers make simple kernel solids and
// read faces, volumes and GUIDs back through the same interfaces, so the results can be compared
// with hand-worked sizes. Outputs mostly come back through reference arguments beside a status
// code, which is why the tests check both. Several tests also depend on call order, notably where
// references are dropped or a stream is read record by record.
const double kPi = std::acos(-1.0);

boost::shared_ptr<IVEKTopolBody> Box(double x, double y, double z) {
  const double min[3] = {0, 0, 0};
  const double max[3] = {x, y, z};
  return VEK_System::MakeBox(min, max);
}

// The base is centred at x = 10, well clear of the boxes that Box puts at the origin.
boost::shared_ptr<IVEKTopolBody> Cylinder(double radius, double height) {
  const double base[3] = {10, 0, 0};
  const double axis[3] = {0, 0, 1};
  return VEK_System::MakeCylinder(base, axis, radius, height);
}

// Keeps the order in which the kernel lists the faces; the key generator test relies on it when it
// picks a face by index.
std::vector<boost::shared_ptr<IVEKTopolFace>> FacesOf(const boost::shared_ptr<IVEKTopolBody>& body) {
  vek_shared_array<boost::shared_ptr<IVEKTopolFace>> faces;
  EXPECT_EQ(body->GetFaces(faces), VEK_OK);
  return std::vector<boost::shared_ptr<IVEKTopolFace>>(faces.begin(), faces.end());
}

// The volume is read from the fourth of the four values. They start at zero, so a call that fills
// nothing in gives 0 and not a random number.
double VolumeOf(const boost::shared_ptr<IVEKTopolBody>& body) {
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  EXPECT_EQ(body->GetMassProperties(1.0, properties), VEK_OK);
  return properties[3];
}

// A missing kernel body counts as volume 0, so the caller's comparison fails with a message where
// a null pointer would crash the program.
double VolumeOf(const boost::shared_ptr<IVEKBody>& body) {
  boost::shared_ptr<IVEKTopolBody> kernelBody;
  EXPECT_EQ(body->GetTopolBody(kernelBody), VEK_OK);
  return kernelBody ? VolumeOf(kernelBody) : 0.0;
}

GUID GuidOf(const boost::shared_ptr<IVEKBody>& body) {
  GUID id = guid_utils::null_guid();
  EXPECT_EQ(body->GetGUID(id), VEK_OK);
  return id;
}

TEST(HostLinkTest, EveryDatabaseIsANewOneWithItsInterfaces) {
  const boost::shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  const boost::shared_ptr<IVEKGeometryDatabase> other = VEK_Geometry::Instance();
  ASSERT_TRUE(db && other);
  EXPECT_NE(db, other);
  boost::shared_ptr<IVEKGeometryDatabaseConverter> converter;
  // The any carries a pointer to the host's own shared_ptr, so GetInterface can fill converter
  // directly although its parameter names no interface type.
  boost::any target = &converter;
  EXPECT_EQ(db->GetInterface(target), VEK_OK);
  ASSERT_TRUE(converter);
  EXPECT_EQ(converter->Reset(), VEK_OK);
  // Starts at -1 so that the 0 expected below has to be written by the call.
  vek_long count = -1;
  EXPECT_EQ(db->GetGeometryCount(count), VEK_OK);
  EXPECT_EQ(count, 0);
}

TEST(HostLinkTest, KeyGeneratorIsAHiddenDatabaseThatLivesAsLongAsTheHostHoldsIt) {
  boost::shared_ptr<IVEKFacesKeyGenerator> empty =
      VEK_Geometry::CreateFacesKeyGenerator(vek_shared_array<boost::shared_ptr<IVEKBody>>());
  ASSERT_TRUE(empty);
  vek_long key = 0;
  EXPECT_EQ(empty->GetFaceKey(guid_utils::CreateUUID(), FacesOf(Box(1, 1, 1))[0], key), VEK_NOT_AVAILABLE);
  // An unknown face also overwrites the key: it was 0 before the call and is -1 after it.
  EXPECT_EQ(key, -1);
  EXPECT_EQ(empty->GetFaceKey(guid_utils::null_guid(), boost::shared_ptr<IVEKTopolFace>(), key), VEK_INVALID_ARGUMENT);

  boost::shared_ptr<IVEKGeometryDatabase> database;
  boost::any target = &database;
  ASSERT_EQ(empty->GetInterface(target), VEK_OK);
  ASSERT_TRUE(database);
  // A weak pointer watches the database without keeping it alive. The host's strong reference is
  // dropped first, so the generator is what still holds the database at the first check; releasing
  // the generator then has to end its life.
  const boost::weak_ptr<IVEKGeometryDatabase> watched = database;
  database.reset();
  EXPECT_FALSE(watched.expired());
  empty.reset();
  EXPECT_TRUE(watched.expired());

  // Keys run on over the bodies in array order: the box's six faces, then the cylinder's three.
  const boost::shared_ptr<IVEKTopolBody> cylinder = Cylinder(1, 2);
  vek_shared_array<boost::shared_ptr<IVEKBody>> bodies;
  bodies.resize(2);
  bodies[0] = VEK_Geometry::Instance(Box(1, 2, 3), guid_utils::CreateUUID());
  bodies[1] = VEK_Geometry::Instance(cylinder, guid_utils::CreateUUID());
  const boost::shared_ptr<IVEKFacesKeyGenerator> generator = VEK_Geometry::CreateFacesKeyGenerator(bodies);
  // Keys start at 1: the box takes 1 to 6 and the cylinder 7 to 9, so its face at index 2 gets 6 +
  // 2 + 1 = 9.
  EXPECT_EQ(generator->GetFaceKey(GuidOf(bodies[1]), FacesOf(cylinder)[2], key), VEK_OK);
  EXPECT_EQ(key, 9);
}

TEST(HostLinkTest, BodiesAreWrappedOncePerKernelBodyAndRestoredFromTheirRecords) {
  // Without a kernel body there is nothing to wrap, whether the id is null or not.
  for (const GUID& id : {guid_utils::null_guid(), guid_utils::CreateUUID()})
    EXPECT_FALSE(VEK_Geometry::Instance(boost::shared_ptr<IVEKTopolBody>(), id));

  const boost::shared_ptr<IVEKTopolBody> kernelBody = Box(1, 2, 3);
  const GUID id = guid_utils::CreateUUID();
  const boost::shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernelBody, id);
  ASSERT_TRUE(body);
  EXPECT_EQ(GuidOf(body), id);
  // Wrapping the same kernel body again hands back the existing wrapper, and the new id is
  // ignored: the first id stays.
  const boost::shared_ptr<IVEKBody> again = VEK_Geometry::Instance(kernelBody, guid_utils::CreateUUID());
  EXPECT_EQ(again, body);
  EXPECT_EQ(GuidOf(again), id);
  // A null id is replaced by a real one, so a wrapped body can still be told apart by its GUID.
  EXPECT_NE(GuidOf(VEK_Geometry::Instance(Box(1, 1, 1), guid_utils::null_guid())), guid_utils::null_guid());

  vek_shared_array<char> record;
  // The record carries both identity and shape: the restored body has the same GUID and the volume
  // 1 * 2 * 3 = 6.
  ASSERT_EQ(body->SaveToArray(record), VEK_OK);
  const boost::shared_ptr<IVEKBody> restored = VEK_Geometry::Restore(record);
  ASSERT_TRUE(restored);
  EXPECT_EQ(GuidOf(restored), id);
  EXPECT_NEAR(VolumeOf(restored), 6.0, 1e-9);
  EXPECT_FALSE(VEK_Geometry::Restore(vek_shared_array<char>()));

  // The same record through the exported stream functions of CBody, immediate and deferred.
  const boost::shared_ptr<CBody> wrapped = boost::dynamic_pointer_cast<CBody>(VEK_Geometry::Instance(Box(2, 2, 2), id));
  ASSERT_TRUE(wrapped);
  std::stringstream stream;
  ASSERT_EQ(wrapped->Save(stream), VEK_OK);
  // The record is written twice so that each of the two Restore calls below has one to read. The
  // second starts where the first stopped, which also shows that an immediate restore consumes
  // exactly its own record.
  ASSERT_EQ(wrapped->Save(stream), VEK_OK);
  stream.seekg(0);
  const boost::shared_ptr<CBody> immediate = CBody::Restore(stream, false);
  const boost::shared_ptr<CBody> deferred = CBody::Restore(stream, true);
  ASSERT_TRUE(immediate && deferred);
  // The load state has to be checked before the volumes, because measuring the deferred body needs
  // its geometry and so makes it load.
  EXPECT_TRUE(immediate->IsLoaded());
  EXPECT_FALSE(deferred->IsLoaded());
  EXPECT_NEAR(VolumeOf(boost::shared_ptr<IVEKBody>(immediate)), 8.0, 1e-9);
  EXPECT_NEAR(VolumeOf(boost::shared_ptr<IVEKBody>(deferred)), 8.0, 1e-9);

  const boost::shared_ptr<CBody> empty = CBody::CreateEmpty();
  std::stringstream emptyStream;
  // Saving an empty body reports that nothing is available, yet it still writes to the stream, as
  // the read position below shows.
  EXPECT_EQ(empty->Save(emptyStream), VEK_NOT_AVAILABLE);
  emptyStream.seekg(0);
  EXPECT_FALSE(CBody::Restore(emptyStream, true));
  // Restore gives no body but moves past 24 bytes, so a reader could go on with whatever follows.
  // A failed stream would report -1 here.
  EXPECT_EQ(emptyStream.tellg(), 24);
}

TEST(HostLinkTest, TopologyUtilitiesMeasureFacesAndSplitBodies) {
  const boost::shared_ptr<IVEKTopolUtils> utils = VEK_Geometry::CreateTopolUtils();
  ASSERT_TRUE(utils);
  EXPECT_NE(VEK_Geometry::CreateTopolUtils(), utils);
  const boost::shared_ptr<IVEKTopolBody> box = Box(2, 5, 1);
  int rectangles = 0;
  for (const boost::shared_ptr<IVEKTopolFace>& face : FacesOf(box)) {
    double length = 0, width = 0, dir[3] = {0, 0, 0}, transform[16] = {};
    bool ok = false;
    // The status and the ok flag say different things: the call may succeed on a face that is no
    // rectangle, so rectangles are counted by the flag.
    ASSERT_EQ(utils->GetRectangle(face, length, width, dir[0], dir[1], dir[2], transform, ok), VEK_OK);
    rectangles += ok ? 1 : 0;
    // Length is the longer side whichever way the face lies; this box has faces of 5 by 2, 5 by 1
    // and 2 by 1.
    EXPECT_GE(length, width);
  }
  EXPECT_EQ(rectangles, 6);

  const boost::shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  ASSERT_TRUE(services);
  boost::shared_ptr<IVEKTopolBodyFactory> factory;
  // SplitBody is handed a factory for making its results, so the host has to fetch one from the
  // product services first.
  ASSERT_EQ(services->GetTopolBodyFactory(factory), VEK_OK);
  const double along[3] = {0, 1, 0};
  boost::shared_ptr<IVEKTopolBody> first;
  boost::shared_ptr<IVEKTopolBody> second;
  ASSERT_EQ(utils->SplitBody(box, along, factory, first, second), VEK_OK);
  // The box has volume 2 * 5 * 1 = 10, and the two parts are equal halves of it.
  EXPECT_NEAR(VolumeOf(first), 5.0, 1e-9);
  EXPECT_NEAR(VolumeOf(second), 5.0, 1e-9);
}

// The face of a body whose plane normal is (0, 0, nz).
boost::shared_ptr<IVEKTopolFace> HorizontalFace(const boost::shared_ptr<IVEKTopolBody>& body, double nz) {
  for (const boost::shared_ptr<IVEKTopolFace>& face : FacesOf(body)) {
    // Starts at zero, so a face for which no normal is filled in can't match the 1 or -1 asked
    // for. The exact comparison below suits the axis-aligned boxes used here.
    double normal[3] = {0, 0, 0};
    face->GetPlaneNormal(normal);
    if (normal[2] == nz) return face;
  }
  // The failure is recorded but the test runs on, so the caller has to cope with a null face.
  ADD_FAILURE() << "no face with normal z " << nz;
  return boost::shared_ptr<IVEKTopolFace>();
}

TEST(HostLinkTest, FacesOnOneSurfaceAreConfused) {
  // The tops of a 1-high and a 2-high box, and the bottom of a box standing on the plane z = 2.
  const boost::shared_ptr<IVEKTopolFace> top1 = HorizontalFace(Box(1, 1, 1), 1);
  const boost::shared_ptr<IVEKTopolFace> top2 = HorizontalFace(Box(3, 1, 2), 1);
  const double min[3] = {5, 5, 2};
  const double max[3] = {6, 6, 3};
  const boost::shared_ptr<IVEKTopolFace> bottomAt2 = HorizontalFace(VEK_System::MakeBox(min, max), -1);
  EXPECT_FALSE(VEK_Geometry::IsConfused(top1, top2));
  // These two faces lie in the plane z = 2 but point opposite ways and don't touch, so neither
  // direction nor extent counts. The swapped call below shows that the order of the arguments
  // doesn't matter either.
  EXPECT_TRUE(VEK_Geometry::IsConfused(top2, bottomAt2));
  EXPECT_TRUE(VEK_Geometry::IsConfused(bottomAt2, top2));
  EXPECT_FALSE(VEK_Geometry::IsConfused(top1, boost::shared_ptr<IVEKTopolFace>()));
}

TEST(HostLinkTest, TessellationHelpersFillTheHostsContainers) {
  const boost::shared_ptr<IVEKTopolBody> cylinder = Cylinder(1, 2);

  boost::shared_ptr<IVEKBodyTesselator> tesselator;
  ASSERT_EQ(VEKTesselatorUtils::GetBodyTesselator(tesselator), VEK_OK);
  ASSERT_TRUE(tesselator);
  boost::shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  ASSERT_TRUE(data);
  // The modes are set before the data is filled; the checks below expect both triangles and
  // outlines.
  data->SetTessellationMode(1);
  data->SetOutlineMode(1);
  ASSERT_EQ(tesselator->AddBody(cylinder), VEK_OK);
  ASSERT_EQ(tesselator->TessellateToData(data), VEK_OK);
  EXPECT_GT(data->GetVertexCount(), 0);
  // Each triangle brings its own three vertices, so the count has to divide by 3.
  EXPECT_EQ(data->GetVertexCount() % 3, 0);
  EXPECT_GT(data->GetOutlineCount(), 0);

  // The circle at the cylinder's base: a closed polyline as long as the circle.
  vek_shared_array<boost::shared_ptr<IVEKTopolEdge>> edges;
  ASSERT_EQ(cylinder->GetEdges(edges), VEK_OK);
  bool sawCircle = false;
  for (const boost::shared_ptr<IVEKTopolEdge>& edge : edges) {
    vek_shared_array<double> points;
    double length = 0;
    ASSERT_EQ(VEKTesselatorUtils::GetCurveTesselation(edge, 1.0, points, length), VEK_OK);
    // Six doubles are two points in space, the fewest that make a line.
    ASSERT_GE(points.size(), 6u);
    // The radius is 1, so the circle measures 2 * pi, about 6.283. Other edges may have other
    // lengths; one match is enough.
    if (std::fabs(length - 2 * kPi) < 1e-6) sawCircle = true;
  }
  EXPECT_TRUE(sawCircle);

  float* outline = nullptr;
  vek_long segments = 0;
  EXPECT_TRUE(VEKTesselatorUtils::GetBodyOutLines(Box(1, 1, 1), outline, segments, 1.0, 50));
  // One segment for each of the box's 12 straight edges.
  EXPECT_EQ(segments, 12);
  // The outline buffer now belongs to the host and has to be released with free, not delete[].
  std::free(outline);

  boost::shared_ptr<IVEKTessData> display = VEKTesselatorUtils::CreateTessData();
  double centre[3] = {0, 0, 0};
  double direction[3] = {1, 0, 0};
  double normal[3] = {0, 0, 1};
  ASSERT_TRUE(VEKTesselatorUtils::CreateCutTriangle(centre, direction, normal, display, 1.0));
  EXPECT_EQ(display->GetVertexCount(), 3);
  boost::shared_ptr<IVEKTessData> side = VEKTesselatorUtils::CreateTessData();
  double box[6] = {0, 1, 0, 1, 0, 1};
  VEKTesselatorUtils::CreateBoxSideTriangles(box, 0, side);
  // One side of a box is a rectangle made of two triangles: 2 * 3 = 6 vertices.
  EXPECT_EQ(side->GetVertexCount(), 6);
}

}  // namespace
