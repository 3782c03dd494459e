// Filling a database through the converter.
#include "tests/database/database_fixtures.h"

namespace {

using namespace vek_test;

// Drives a database through its filling calls and checks the state left in Parts(): the face table
// with its backing file, the body registry, the groups and the flagged ids. The backing file is
// opened by the first face that has triangles and closed by Reset, which leaves a file opened by
// path on disk. Repeated and malformed input then shows which calls merge, append or refuse. Each
// test builds on the state of its earlier steps, so their order matters.
TEST(ConverterTest, ResetClosesTheBackingFileAndLeavesAnOpenedFile) {
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  EXPECT_EQ(db->Reset(), VEK_OK);
  EXPECT_FALSE(db->Parts().faces.Backing().IsOpen());

  db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 0, 1, -1, Array(TriangleData(1, 0)),
              vek_shared_array<vek_long>());
  EXPECT_TRUE(db->Parts().faces.Backing().IsOpen());
  EXPECT_TRUE(db->Parts().faces.Backing().IsTemporary());
  db->Reset();
  EXPECT_FALSE(db->Parts().faces.Backing().IsOpen());
  EXPECT_FALSE(db->Parts().faces.Backing().IsTemporary());
  // Face number 0 is free again after Reset, and adding it opens a new backing file.
  db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 0, 1, -1, Array(TriangleData(1, 0)),
              vek_shared_array<vek_long>());
  EXPECT_TRUE(db->Parts().faces.Backing().IsOpen());

  TempPath path;
  ASSERT_EQ(db->SaveToFile(path.c_str()), VEK_OK);
  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  EXPECT_FALSE(opened->Parts().faces.Backing().IsTemporary());
  opened->Reset();
  EXPECT_FALSE(opened->Parts().faces.Backing().IsOpen());
  EXPECT_TRUE(FileExists(path.str()));
}

TEST(ConverterTest, FacesGroupsAndFlags) {
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  const shared_ptr<IVEKBody> a = VEK_Geometry::Instance(MakeFakeBody(1), Id(1));
  const shared_ptr<IVEKBody> b = VEK_Geometry::Instance(MakeFakeBody(1), Id(2));

  // No triangles: nothing is written, whatever the data holds.
  EXPECT_EQ(
      db->AddFace(a, shared_ptr<IVEKTopolFace>(), 1, 0, 0, 3, Array(TriangleData(2, 0)), vek_shared_array<vek_long>()),
      VEK_OK);
  // The triangle count of 0 decides, although the array holds data for two triangles.
  EXPECT_FALSE(db->Parts().faces.Backing().IsOpen());
  vek_shared_array<float> p, n, u, v;
  // Starts at 5 so that the 0 below must have been written by the call.
  vek_long t = 5;
  EXPECT_EQ(db->GetFaceTessellation(0, p, n, u, v, t), VEK_OK);
  EXPECT_EQ(t, 0);

  // The same number twice keeps the first entry but registers the second body.
  EXPECT_EQ(
      db->AddFace(b, shared_ptr<IVEKTopolFace>(), 9, 0, 0, 4, vek_shared_array<float>(), vek_shared_array<vek_long>()),
      VEK_OK);
  // The key stays 1 from the first call; the 9 of the second is dropped.
  EXPECT_EQ(db->Parts().faces.Find(0).faceKey, 1);
  EXPECT_EQ(db->Parts().registry.Entries().size(), 2u);

  // Triangle data shorter than its count is refused rather than recorded past its end.
  EXPECT_EQ(
      db->AddFace(a, shared_ptr<IVEKTopolFace>(), 1, 1, 3, -1, Array(TriangleData(2, 0)), vek_shared_array<vek_long>()),
      VEK_INVALID_ARGUMENT);
  // Face 1 claimed three triangles with data for two, so it left no entry and only face 0 remains.
  EXPECT_EQ(db->Parts().faces.Entries().size(), 1u);

  db->SetBodyGroups(
      Array<vek_shared_array<GUID>>({Array<GUID>({Id(1)}), vek_shared_array<GUID>(), Array<GUID>({Id(3)})}));
  // A shorter array cuts three groups to one, yet the surviving group is merged: {1} and {2} give
  // {1, 2}.
  db->SetBodyGroups(Array<vek_shared_array<GUID>>({Array<GUID>({Id(2)})}));
  ASSERT_EQ(db->Parts().model.bodyGroups.size(), 1u);
  EXPECT_EQ(db->Parts().model.bodyGroups[0], (set_guid{Id(1), Id(2)}));
  // An empty array changes nothing, rather than cutting the groups to none.
  db->SetBodyGroups(vek_shared_array<vek_shared_array<GUID>>());
  EXPECT_EQ(db->Parts().model.bodyGroups.size(), 1u);

  db->AddFlaggedBodyIds(Array<GUID>({Id(1), Id(1), Id(4)}));
  EXPECT_EQ(db->Parts().model.flaggedBodyIds.size(), 2u);

  db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({a}));
  db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({a}));
  // Two entries from the accepted AddFace calls plus one from each SetPrimaryBodies call make 4;
  // the refused face added none.
  EXPECT_EQ(db->Parts().registry.Entries().size(), 4u);  // registration does not look for earlier ones
}

}  // namespace
