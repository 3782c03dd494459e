// The database object: interfaces, geometry records and discarding.
#include "tests/database/database_fixtures.h"

namespace {

using namespace vek_test;

TEST(GeometryDBTest, NewDatabaseIsEmptyAndEachInstanceIsItsOwn) {
  const shared_ptr<IVEKGeometryDatabase> a = VEK_Geometry::Instance();
  const shared_ptr<IVEKGeometryDatabase> b = VEK_Geometry::Instance();
  EXPECT_NE(a, b);
  // The count starts at -1, so the zero expected below has to be written by the call and cannot be
  // left over.
  vek_long count = -1;
  EXPECT_EQ(a->GetGeometryCount(count), 0);
  EXPECT_EQ(count, 0);

  vek_shared_array<shared_ptr<IVEKBody>> bodies;
  vek_shared_array<vek_long> numbers = Array<vek_long>({1, 2});
  vek_shared_array<vek_long> linked = Array<vek_long>({3});
  // Each output starts with a recognisable value, so the checks can tell an output the call left
  // alone from one it wrote.
  vek_long triangles = 77, linkedTriangles = 88, kind = 99;
  GUID id = Id(5);
  double deviation = 1.5;
  // With no record left the call still returns 0, so a walk has to detect its end by the empty
  // numbers array and not by the status. The arrays are emptied, while the triangle count, kind,
  // id and deviation keep the caller's values.
  EXPECT_EQ(a->GetNextGeometry(bodies, numbers, linked, triangles, linkedTriangles, kind, id, deviation), 0);
  EXPECT_EQ(numbers.size(), 0u);
  EXPECT_EQ(linked.size(), 0u);
  EXPECT_EQ(triangles, 77);
  EXPECT_EQ(kind, 99);
  EXPECT_EQ(id, Id(5));
  EXPECT_EQ(deviation, 1.5);
  EXPECT_EQ(a->CountGeometriesOfKind(6, count), 0);
  EXPECT_EQ(count, 0);
}

TEST(GeometryDBTest, EveryInterfaceIsTheSameObject) {
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  shared_ptr<IVEKGeometryDatabaseConverter> converter;
  shared_ptr<IVEKFacesKeyGenerator> generator;
  shared_ptr<CGeometryDB> concrete;
  // The any holds a pointer to a shared_ptr, and the type of that pointer tells GetInterface which
  // interface is wanted and where to store it.
  boost::any target = &converter;
  EXPECT_EQ(db->GetInterface(target), VEK_OK);
  target = &generator;
  EXPECT_EQ(db->GetInterface(target), VEK_OK);
  // Asking for the concrete class is refused, as GetInterface hands out interfaces only.
  target = &concrete;
  EXPECT_EQ(db->GetInterface(target), VEK_NO_INTERFACE);
  shared_ptr<IVEKGeometryDatabase> back;
  target = &back;
  EXPECT_EQ(converter->GetInterface(target), VEK_OK);
  // Comparing shared_ptrs compares addresses, so going to the converter and back has to end at the
  // very same object.
  EXPECT_EQ(back, db);
}

TEST(GeometryDBTest, KeyGeneratorKeepsItsHiddenDatabaseAlive) {
  // A weak_ptr does not own the object, so watching it cannot prolong its life.
  boost::weak_ptr<IVEKFacesKeyGenerator> watch;
  {
    shared_ptr<IVEKFacesKeyGenerator> generator =
        VEK_Geometry::CreateFacesKeyGenerator(vek_shared_array<shared_ptr<IVEKBody>>());
    watch = generator;
    shared_ptr<IVEKGeometryDatabase> database;
    boost::any target = &database;
    EXPECT_EQ(generator->GetInterface(target), VEK_OK);
    vek_long count = -1;
    EXPECT_EQ(database->GetGeometryCount(count), 0);
    EXPECT_EQ(count, 0);
  }
  // Both owning pointers left scope with the block. If the generator and its database owned each
  // other in a cycle, the object would still be alive here.
  EXPECT_TRUE(watch.expired());
}

// Three records with faces 0-1, 2-4 and 5: the walk, the kinds and the discards.
class RecordsTest : public ::testing::Test {
 protected:
  // Records get the ids 100, 101 and 102, the deviations 0, 0.25 and 0.5, and the first face
  // numbers 0, 2 and 5. Each record is added before its faces.
  void SetUp() override {
    const std::vector<std::vector<vek_long>> faces = {{0, 1}, {2, 3, 4}, {5}};
    const vek_long kinds[] = {0, 1, 3};
    for (std::size_t g = 0; g < faces.size(); ++g) {
      db->AddGeometry(vek_shared_array<GUID>(), vek_shared_array<shared_ptr<IVEKBody>>(),
                      vek_shared_array<shared_ptr<IVEKBody>>(), kinds[g], Id(100 + static_cast<std::uint32_t>(g)),
                      0.25 * static_cast<double>(g), faces[g].front(), Array(faces[g]));
      for (vek_long n : faces[g]) {
        // Only face 0 has a link, to face 5 in the last record, so the first record alone reports
        // a linked face.
        const std::vector<vek_long> link = n == 0 ? std::vector<vek_long>{5} : std::vector<vek_long>{};
        db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 10 + n, n, 1, -1,
                    Array(TriangleData(1, static_cast<float>(n))), Array(link));
      }
    }
  }
  // GoogleTest builds a new fixture object for each test, so discards in one test do not reach
  // another.
  shared_ptr<CGeometryDB> db = NewDatabase();
};

TEST_F(RecordsTest, GetNextGeometryWalksTheRecordsWithTheirCounts) {
  vek_shared_array<shared_ptr<IVEKBody>> bodies;
  vek_shared_array<vek_long> numbers;
  vek_shared_array<vek_long> linked;
  vek_long triangles = 0, linkedTriangles = 0, kind = 0;
  GUID id;
  double deviation = 0;
  ASSERT_EQ(db->GetNextGeometry(bodies, numbers, linked, triangles, linkedTriangles, kind, id, deviation), 0);
  EXPECT_EQ(Vector(numbers), (std::vector<vek_long>{0, 1}));
  EXPECT_EQ(Vector(linked), (std::vector<vek_long>{5}));
  // Faces 0 and 1 bring one triangle each, and the linked face 5 brings the single linked
  // triangle.
  EXPECT_EQ(triangles, 2);
  EXPECT_EQ(linkedTriangles, 1);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(id, Id(100));
  // Two more steps reach the third record, whose deviation is 0.25 * 2 = 0.5.
  db->GetNextGeometry(bodies, numbers, linked, triangles, linkedTriangles, kind, id, deviation);
  db->GetNextGeometry(bodies, numbers, linked, triangles, linkedTriangles, kind, id, deviation);
  EXPECT_EQ(deviation, 0.5);
  // Asking twice past the end shows that the walk stays there and does not start again at the
  // first record.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(db->GetNextGeometry(bodies, numbers, linked, triangles, linkedTriangles, kind, id, deviation), 0);
    EXPECT_EQ(numbers.size(), 0u);
  }
  vek_long k = -1;
  EXPECT_EQ(db->GetGeometryKind(2, k), 0);
  EXPECT_EQ(k, 3);
  // Valid indices run from 0 to 2, so -1 and 3 are the nearest invalid ones on either side.
  EXPECT_EQ(db->GetGeometryKind(-1, k), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(db->GetGeometryKind(3, k), VEK_INVALID_ARGUMENT);
  vek_long count = 0;
  db->CountGeometriesOfKind(1, count);
  EXPECT_EQ(count, 1);
}

TEST_F(RecordsTest, DiscardKeepsEarlierFacesAndAlwaysEmptiesTheCaches) {
  db->Parts().caches.faceBodyIdCache[1].insert(Id(1));
  // Indexing the map is enough to create an empty entry, which the discard then has to remove.
  db->Parts().caches.bodyPieces[Id(2)];

  // Three is one past the last index, so no record or face goes, yet the caches are still emptied.
  db->Parts().DiscardRecordsFrom(3);
  EXPECT_EQ(db->Parts().records.All().size(), 3u);
  EXPECT_EQ(db->Parts().faces.Entries().size(), 6u);
  EXPECT_TRUE(db->Parts().caches.faceBodyIdCache.empty());
  EXPECT_TRUE(db->Parts().caches.bodyPieces.empty());

  // Only record 0 stays, and with it faces 0 and 1. Face 1 is the last one kept and face 2 the
  // first one gone, which pins the boundary.
  db->Parts().DiscardRecordsFrom(1);
  EXPECT_EQ(db->Parts().records.All().size(), 1u);
  EXPECT_EQ(db->Parts().faces.Entries().size(), 2u);
  EXPECT_FALSE(db->Parts().faces.Find(1).record == nullptr);
  EXPECT_TRUE(db->Parts().faces.Find(2).record == nullptr);
}

}  // namespace
