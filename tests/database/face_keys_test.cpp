// Face keys: contiguous per body in the order of the primary bodies.
#include "tests/database/database_fixtures.h"

namespace {

using namespace vek_test;

struct KeyFixture {
  // Has to stand before the bodies, which are built while it is in force and are destroyed before
  // it.
  ScopedFakeKernel kernel;
  shared_ptr<FakeBody> a = MakeFakeBody(4);
  shared_ptr<FakeBody> b = MakeFakeBody(3);
  shared_ptr<IVEKBody> bodyA = VEK_Geometry::Instance(a, Id(0xA));
  shared_ptr<IVEKBody> bodyB = VEK_Geometry::Instance(b, Id(0xB));
  shared_ptr<CGeometryDB> db = NewDatabase();

  vek_long Key(const GUID& id, const shared_ptr<IVEKTopolFace>& face, vek_long expectedResult = VEK_OK) {
    // A start value that no test expects, so the -1 seen after a failed lookup must have been
    // written by GetFaceKey.
    vek_long key = 1234;
    EXPECT_EQ(db->GetFaceKey(id, face, key), expectedResult);
    return key;
  }
};

TEST(FaceKeysTest, BodiesGetContiguousKeysFromOne) {
  KeyFixture f;
  f.db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({f.bodyA, f.bodyB}));
  // Body A has four faces and takes the keys 1 to 4, so the three faces of B take 5 to 7. A key is
  // the first key of its body plus the index of the face.
  EXPECT_EQ(f.Key(Id(0xA), f.a->faces[0]), 1);
  EXPECT_EQ(f.Key(Id(0xA), f.a->faces[3]), 4);
  EXPECT_EQ(f.Key(Id(0xB), f.b->faces[0]), 5);
  EXPECT_EQ(f.Key(Id(0xB), f.b->faces[2]), 7);

  EXPECT_EQ(f.Key(Id(0xA), shared_ptr<IVEKTopolFace>(), VEK_INVALID_ARGUMENT), -1);
  EXPECT_EQ(f.Key(Id(0xC), f.a->faces[0], VEK_NOT_AVAILABLE), -1);
  // A face that belongs to no body: a known GUID is not enough, the face must be found among the
  // faces of that body.
  const shared_ptr<FakeFace> orphan(new FakeFace);
  EXPECT_EQ(f.Key(Id(0xA), orphan, VEK_NOT_AVAILABLE), -1);

  shared_ptr<IVEKBody> body;
  vek_long first = 0;
  EXPECT_EQ(vek::FindBodyOfFaceKey(f.db->Parts(), 0, body, first), VEK_NOT_AVAILABLE);
  // The search takes the last body whose first key is not above the given one: 5 is the last such
  // key for 6, so the answer is B.
  EXPECT_EQ(vek::FindBodyOfFaceKey(f.db->Parts(), 6, body, first), VEK_OK);
  EXPECT_EQ(body, f.bodyB);
  EXPECT_EQ(first, 5);
  // There is no upper limit at this level, so 1000 still leads to the last body. Whether the face
  // exists is checked by GetFaceOfKey, as the key 8 shows below.
  EXPECT_EQ(vek::FindBodyOfFaceKey(f.db->Parts(), 1000, body, first), VEK_OK);
  EXPECT_EQ(body, f.bodyB);

  shared_ptr<IVEKTopolFace> face;
  // B starts at 5, so key 6 stands for the face with index 6 - 5 = 1.
  EXPECT_EQ(f.db->GetFaceOfKey(6, face), VEK_OK);
  EXPECT_EQ(face, f.b->faces[1]);
  EXPECT_EQ(f.db->GetFaceOfKey(8, face), VEK_NOT_AVAILABLE);
  EXPECT_EQ(f.db->GetFaceOfKey(0, face), VEK_NOT_AVAILABLE);
}

TEST(FaceKeysTest, BodyWithoutKernelBodyTakesAKeyButNoRange) {
  KeyFixture f;
  const shared_ptr<IVEKBody> empty = CBody::CreateEmpty();
  f.db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({f.bodyA, empty, f.bodyB}));
  EXPECT_EQ(f.Key(Id(0xA), f.a->faces[3]), 4);
  // The empty body took first key 5; B's {B, 5} was dropped as a duplicate key.
  EXPECT_EQ(f.Key(Id(0xB), f.b->faces[0], VEK_NOT_AVAILABLE), -1);
  // Three bodies but two bases: A with first key 1 and the empty body with 5.
  EXPECT_EQ(f.db->Parts().keys.Bases().size(), 2u);
}

TEST(FaceKeysTest, ABodyListedTwiceLeavesAGap) {
  KeyFixture f;
  f.db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({f.bodyA, f.bodyA, f.bodyB}));
  // The lookup by GUID uses the first of the two ranges, so the face with index 1 has key 2 and
  // not 6.
  EXPECT_EQ(f.Key(Id(0xA), f.a->faces[1]), 2);
  // Each listing of A uses up four keys, 1 to 4 and 5 to 8, so B starts at 9.
  EXPECT_EQ(f.Key(Id(0xB), f.b->faces[0]), 9);
}

TEST(FaceKeysTest, GeneratorWorksWithoutRegisteredBodies) {
  KeyFixture f;
  // The null entry is skipped and takes no key, so B still starts at 5 and its third face has key
  // 7.
  const shared_ptr<IVEKFacesKeyGenerator> generator =
      VEK_Geometry::CreateFacesKeyGenerator(Array<shared_ptr<IVEKBody>>({f.bodyA, shared_ptr<IVEKBody>(), f.bodyB}));
  vek_long key = 0;
  EXPECT_EQ(generator->GetFaceKey(Id(0xB), f.b->faces[2], key), 0);
  EXPECT_EQ(key, 7);
  shared_ptr<CGeometryDB> db = boost::dynamic_pointer_cast<CGeometryDB>(generator);
  ASSERT_TRUE(db);
  shared_ptr<IVEKBody> body;
  vek_long first = 0;
  // The base for key 5 exists, but turning it into a body needs the registry, and the generator
  // has registered none. GetFaceKey worked without it because it is given the GUID and the face.
  EXPECT_EQ(vek::FindBodyOfFaceKey(db->Parts(), 5, body, first), VEK_NOT_AVAILABLE);
}

TEST(FaceKeysTest, DestroyedBodiesAreSkippedAndKeysAreRebuiltAfterAFullDiscard) {
  KeyFixture f;
  f.db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({f.bodyA, f.bodyB}));
  EXPECT_EQ(f.Key(Id(0xB), f.b->faces[0]), 5);
  // Discarding from record 1 leaves the first record in place, so the bases stay. Only a discard
  // from 0 clears them, and the next request builds them again from the primary bodies with the
  // same values.
  f.db->Parts().DiscardRecordsFrom(1);
  EXPECT_EQ(f.db->Parts().keys.Bases().size(), 2u);
  f.db->Parts().DiscardRecordsFrom(0);
  EXPECT_TRUE(f.db->Parts().keys.Bases().empty());
  EXPECT_EQ(f.Key(Id(0xB), f.b->faces[0]), 5);

  // A registered body destroyed elsewhere is treated as absent.
  const shared_ptr<CGeometryDB> other = NewDatabase();
  {
    const shared_ptr<FakeBody> kernel = MakeFakeBody(2);
    const shared_ptr<IVEKBody> temporary = VEK_Geometry::Instance(kernel, Id(0xD));
    other->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({temporary}));
    vek_long key = 0;
    EXPECT_EQ(other->GetFaceKey(Id(0xD), kernel->faces[1], key), 0);
    EXPECT_EQ(key, 2);
    // Takes away the database's own reference, so that the body is really destroyed at the end of
    // this block.
    other->SetPrimaryBodies(vek_shared_array<shared_ptr<IVEKBody>>());
  }
  shared_ptr<IVEKTopolFace> face;
  // The registry entry outlives its body, so a lookup must expect an entry that no longer leads to
  // one.
  EXPECT_EQ(other->Parts().registry.Entries().size(), 1u);
  EXPECT_EQ(other->GetFaceOfKey(1, face), VEK_NOT_AVAILABLE);
}

}  // namespace
