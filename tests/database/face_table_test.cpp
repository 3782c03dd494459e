// The face table and its queries.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <unistd.h>

#include "tests/database/database_fixtures.h"

namespace {

using namespace vek_test;

const vek_shared_array<vek_long> kNoLinks;
const vek_shared_array<float> kNoTriangles;

// Members are constructed in this order and destroyed in reverse, so the fake kernel exists before
// the bodies and outlives them, and `a` and `b` are ready when `bodyA` and `bodyB` wrap them. Body
// `a` has three faces and `b` two; several expected keys and positions below depend on these
// counts.
struct TableFixture {
  ScopedFakeKernel kernel;
  shared_ptr<FakeBody> a = MakeFakeBody(3);
  shared_ptr<FakeBody> b = MakeFakeBody(2);
  shared_ptr<IVEKBody> bodyA = VEK_Geometry::Instance(a, Id(0xA));
  shared_ptr<IVEKBody> bodyB = VEK_Geometry::Instance(b, Id(0xB));
  shared_ptr<CGeometryDB> db = NewDatabase();

  // Key and number are separate: several entries may share a key, while a number picks one entry.
  // Links are face numbers too. A failed assertion here leaves only this helper, and the calling
  // test goes on.
  void Face(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long key, vek_long number,
            vek_long attribute = -1, const std::vector<vek_long>& links = {}) {
    ASSERT_EQ(db->AddFace(body, face, key, number, 0, attribute, kNoTriangles, Array(links)), VEK_OK);
  }
  // `first` is the face number at which the record's range starts; the range ends where the next
  // record's begins. `faces` holds the record's own face numbers, from which the linked-face
  // queries start.
  void Geometry(vek_long kind, vek_long first, const std::vector<vek_long>& faces) {
    db->AddGeometry(vek_shared_array<GUID>(), vek_shared_array<shared_ptr<IVEKBody>>(),
                    vek_shared_array<shared_ptr<IVEKBody>>(), kind, Id(0), 0.0, first, Array(faces));
  }
};

// Key 20 is given to numbers 7 and 3 in that order, so a sorted result {3, 7} would fail.
TEST(FaceTableTest, FaceNumbersOfAKeyKeepInsertionOrder) {
  TableFixture f;
  f.Face(f.bodyA, f.a->faces[0], 20, 7, 70);
  f.Face(f.bodyA, f.a->faces[1], 20, 3, 30);
  f.Face(f.bodyA, f.a->faces[2], 21, 5);
  vek_shared_array<vek_long> numbers;
  EXPECT_EQ(f.db->GetFaceNumbers(20, numbers), 0);
  EXPECT_EQ(Vector(numbers), (std::vector<vek_long>{7, 3}));
  // An unknown key is no error: the result is 0 and the array, which still held {7, 3}, is
  // emptied.
  EXPECT_EQ(f.db->GetFaceNumbers(99, numbers), 0);
  EXPECT_EQ(numbers.size(), 0u);
  vek_long attribute = 0;
  // The two entries of key 20 carry attributes 70 and 30; the one entered first answers for the
  // key.
  EXPECT_EQ(f.db->GetFaceKeyAttribute(20, attribute), VEK_OK);
  EXPECT_EQ(attribute, 70);
  EXPECT_EQ(f.db->GetFaceKeyAttribute(99, attribute), VEK_OK);
  EXPECT_EQ(attribute, -1);
  // The body face index is the face's position in its body.
  EXPECT_EQ(f.db->Parts().faces.Find(5).bodyFaceIndex, 2);
}

TEST(FaceTableTest, FaceNumbersInAGeometryFollowItsRange) {
  TableFixture f;
  f.Geometry(0, 0, {});
  f.Geometry(1, 5, {});
  // 4 and 5 sit on either side of the boundary: 5, the next geometry's first number, belongs to it only.
  for (vek_long number : {2, 4, 5, 9}) f.Face(f.bodyA, f.a->faces[0], 40, number);
  vek_shared_array<vek_long> numbers;
  struct Case {
    vek_long index;
    vek_long result;
    std::vector<vek_long> numbers;
  };
  // Record 0 covers numbers 0 to 4 and record 1 those from 5 on. Index -1 applies no range and
  // returns every number of the key. Index 2 equals the record count and gives code 11.
  const Case cases[] = {{0, 0, {2, 4}}, {1, 0, {5, 9}}, {-1, 0, {2, 4, 5, 9}}, {2, 11, {}}};
  for (const Case& c : cases) {
    // The leftover 123 shows that the output is replaced in every case, the failing one included.
    numbers = Array<vek_long>({123});
    EXPECT_EQ(f.db->GetFaceNumbersInGeometry(40, c.index, numbers), c.result);
    EXPECT_EQ(Vector(numbers), c.numbers) << c.index;
  }
}

TEST(FaceTableTest, AttributesAndSameBody) {
  TableFixture f;
  f.Face(f.bodyA, f.a->faces[0], 1, 0, 4);
  f.Face(f.bodyA, f.a->faces[1], 2, 1, 5);
  f.Face(f.bodyB, f.b->faces[0], 4, 2, 6);
  vek_shared_array<vek_long> attributes;
  // The list holds face numbers, not keys: number 1 has key 2 and attribute 5, whereas key 1 would
  // have given 4. The unknown number 77 gets -1 in its place and the call still succeeds.
  EXPECT_EQ(f.db->GetFaceAttributes(Array<vek_long>({1, 77, 2}), attributes), VEK_OK);
  EXPECT_EQ(Vector(attributes), (std::vector<vek_long>{5, -1, 6}));
  EXPECT_EQ(f.db->GetFaceAttributes(vek_shared_array<vek_long>(), attributes), VEK_INVALID_ARGUMENT);
  vek_long attribute = 0;
  // Asked for alone, an unknown number is reported as a failure, unlike in the list above, though
  // the attribute is again -1.
  EXPECT_EQ(f.db->GetFaceAttribute(77, attribute), VEK_NOT_AVAILABLE);
  EXPECT_EQ(attribute, -1);

  // Starting from true proves that the call itself writes false for two numbers without entries.
  bool same = true;
  EXPECT_EQ(f.db->AreFacesOnSameBody(100, 101, same), VEK_OK);
  EXPECT_FALSE(same);
  EXPECT_EQ(f.db->AreFacesOnSameBody(0, 1, same), VEK_OK);
  EXPECT_TRUE(same);
  EXPECT_EQ(f.db->AreFacesOnSameBody(0, 2, same), VEK_OK);
  EXPECT_FALSE(same);
  // Entries of other bodies whose keys fall in one body's key range count as on that body.
  f.db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({f.bodyA, f.bodyB}));
  vek_long key = 0;
  f.db->GetFaceKey(Id(0xA), f.a->faces[0], key);  // builds the key table: A 1-3, B 4-5
  // This entry has an empty body and no face, but its key 5 lies in B's range 4-5, as does key 4
  // of number 2. That alone makes numbers 2 and 3 count as on one body.
  f.Face(CBody::CreateEmpty(), shared_ptr<IVEKTopolFace>(), 5, 3);
  EXPECT_EQ(f.db->AreFacesOnSameBody(2, 3, same), VEK_OK);
  EXPECT_TRUE(same);
}

TEST(FaceTableTest, GetFaceNeedsABodyAndAPositionInIt) {
  TableFixture f;
  f.Face(f.bodyA, f.a->faces[2], 1, 0);
  f.db->AddFace(f.bodyA, shared_ptr<IVEKTopolFace>(), 1, 1, 0, -1, kNoTriangles, kNoLinks);
  f.db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 2, 0, -1, kNoTriangles, kNoLinks);
  // Without a face there is no position to look up, so the entry stores -1.
  EXPECT_EQ(f.db->Parts().faces.Find(1).bodyFaceIndex, -1);
  shared_ptr<IVEKTopolFace> face;
  EXPECT_EQ(f.db->GetFace(0, face), VEK_OK);
  EXPECT_EQ(face, f.a->faces[2]);
  EXPECT_EQ(f.db->GetFace(1, face), VEK_NOT_AVAILABLE);  // position -1 is outside the body's faces
  EXPECT_EQ(f.db->GetFace(2, face), VEK_NOT_AVAILABLE);  // no body
  EXPECT_EQ(f.db->GetFace(9, face), VEK_NOT_AVAILABLE);  // no entry
}

TEST(FaceTableTest, FileEntriesResolveTheirFaceOnFirstRequest) {
  TableFixture f;
  f.Face(f.bodyA, f.a->faces[1], 11, 0);
  TempPath path;
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  // Opening restores only the position in the body; the face pointer stays empty until GetFace
  // looks it up.
  EXPECT_FALSE(opened->Parts().faces.Find(0).face);
  EXPECT_EQ(opened->Parts().faces.Find(0).bodyFaceIndex, 1);
  shared_ptr<IVEKTopolFace> first;
  ASSERT_EQ(opened->GetFace(0, first), VEK_OK);
  ASSERT_TRUE(first);
  // The face found is kept in the entry, so the second request returns the same object, and a
  // lookup by that face leads back to key 11.
  EXPECT_EQ(opened->Parts().faces.Find(0).face, first);
  shared_ptr<IVEKTopolFace> second;
  ASSERT_EQ(opened->GetFace(0, second), VEK_OK);
  EXPECT_EQ(first, second);
  vek_long key = 0;
  EXPECT_EQ(opened->GetFaceKeyOfFace(first, key), VEK_OK);
  EXPECT_EQ(key, 11);
}

// A damaged or crafted file can hold any body-face position: only 0 to the face count - 1 yield a face.
TEST(FaceTableTest, FilePositionsOutsideTheBodyGiveNoFace) {
  TableFixture f;
  f.a->bytes = {'a', 'b', 'c'};  // the fake kernel restores a body of three faces from three bytes
  f.Face(f.bodyA, f.a->faces[1], 11, 0);
  TempPath path;
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  const std::string saved = ReadBytes(path.str());
  // The entry ends with its key 11, number 0 and position 1 as 32-bit little-endian values.
  const std::string tail("\x0B\0\0\0\0\0\0\0\x01\0\0\0", 12);
  // The position starts 8 bytes into this 12-byte tail, after the key and the number. The search
  // runs from the end because the same bytes might also occur earlier in the file.
  const std::size_t at = saved.rfind(tail);
  ASSERT_NE(at, std::string::npos);
  // For three faces, 2 is the last valid position and 3 the first one past the end. The largest
  // 32-bit value also covers a bounds check that adds one and would overflow.
  for (std::int32_t position : {2, 3, 4, -1, std::numeric_limits<std::int32_t>::max()}) {
    std::string bytes = saved;
    // Bytes are written lowest first: 2 becomes 02 00 00 00 and -1 becomes FF FF FF FF. The cast
    // to unsigned keeps the shift well defined for -1.
    for (int i = 0; i < 4; ++i)
      bytes[at + 8 + i] = static_cast<char>((static_cast<std::uint32_t>(position) >> (8 * i)) & 0xFFu);
    TempPath crafted;
    WriteBytes(crafted.str(), bytes);
    const shared_ptr<CGeometryDB> opened = NewDatabase();
    bool done = false;
    // A position outside the body does not make opening fail: the entry keeps the value as read,
    // and the range is checked when GetFace is called.
    ASSERT_EQ(opened->OpenDatabaseFile(crafted.c_str(), done), VEK_OK) << position;
    ASSERT_EQ(opened->Parts().faces.Find(0).bodyFaceIndex, position);
    shared_ptr<IVEKTopolFace> face;
    const bool inside = position == 2;
    EXPECT_EQ(opened->GetFace(0, face), inside ? VEK_OK : VEK_NOT_AVAILABLE) << position;
    EXPECT_EQ(bool(face), inside) << position;
  }
}

TEST(FaceTableTest, TriangleAxesOfTheWorkedExamples) {
  TableFixture f;
  // The first axis is the first edge scaled to length 1; the second is what remains of the other
  // edge after removing its part along the first axis, scaled likewise. In the first case (2, 0,
  // 0) gives (1, 0, 0), and (3, 2, 0) less 3 along that axis leaves (0, 2, 0), which gives (0, 1,
  // 0).
  struct Case {
    std::vector<float> points;
    std::vector<float> first;
    std::vector<float> second;
  };
  const Case cases[] = {
      {{0, 0, 0, 2, 0, 0, 3, 2, 0}, {1, 0, 0}, {0, 1, 0}},
      {{1, 1, 1, 1, 1, 1, 1, 3, 1}, {0, 0, 0}, {0, 1, 0}},  // zero first edge: divided by 1
      {{0, 0, 0, 1, 0, 0, 2, 0, 0}, {1, 0, 0}, {0, 0, 0}},  // collinear: zero second axis as it is
      {{0, 0, 0, 0, 0, 4, 0, 3, 4}, {0, 0, 1}, {0, 1, 0}},
  };
  vek_long number = 0;
  for (const Case& c : cases) {
    // With all normals zero, the expected axes can come only from the points.
    std::vector<float> normals(9, 0.0f);
    shared_ptr<FaceRecord> record(new FaceRecord);
    // The triangles are stored first, because this call fills in the record's triangle count
    // before Add puts the record in the table.
    f.db->Parts().faces.AppendTriangles(*record, 1, c.points.data(), normals.data());
    ASSERT_EQ(record->triangleCount, 1);
    f.db->Parts().faces.Add(f.bodyA, shared_ptr<IVEKTopolFace>(), 0, record);
    vek_shared_array<float> positions, outNormals, first, second;
    vek_long triangles = 0;
    // Add receives the same 0 each time, yet the entries answer to numbers 0, 1, 2 and 3 in the
    // order they were added.
    ASSERT_EQ(f.db->GetFaceTessellation(number++, positions, outNormals, first, second, triangles), VEK_OK);
    ASSERT_EQ(triangles, 1);
    EXPECT_EQ(Vector(positions), c.points);
    EXPECT_EQ(Vector(first), c.first);
    EXPECT_EQ(Vector(second), c.second);
  }
}

TEST(FaceTableTest, TessellationOfFacesWithoutTrianglesOrWithALostBlock) {
  TableFixture f;
  f.Face(f.bodyA, f.a->faces[0], 1, 0);
  // One leftover element and a count of 9 tell apart what the call writes: the count is set to 0
  // while the positions stay as they were.
  vek_shared_array<float> positions = Array<float>({1});
  vek_shared_array<float> normals, first, second;
  vek_long triangles = 9;
  EXPECT_EQ(f.db->GetFaceTessellation(0, positions, normals, first, second, triangles), VEK_OK);
  EXPECT_EQ(triangles, 0);
  EXPECT_EQ(positions.size(), 1u);
  // A number without an entry is treated like a face without triangles and also gives VEK_OK.
  EXPECT_EQ(f.db->GetFaceTessellation(50, positions, normals, first, second, triangles), VEK_OK);

  // A block that the backing file no longer holds whole (cut short by another hand) is reported
  // as a stream error, not returned half-read.
  ASSERT_EQ(f.db->AddFace(f.bodyA, f.a->faces[1], 2, 1, 2, -1, Array(TriangleData(2, 0)), kNoLinks), 0);
  // The flush moves buffered bytes into the file before the cut; written later, they could make
  // the file whole again. Two triangles have 18 coordinates and 18 normal components, 36 floats or
  // 144 bytes, so 100 bytes cannot hold them.
  f.db->Parts().faces.Backing().Stream().flush();
  ASSERT_EQ(::ftruncate(BackingDescriptor(*f.db), 100), 0);
  EXPECT_EQ(f.db->GetFaceTessellation(1, positions, normals, first, second, triangles), eVEKStreamNotGood);
  EXPECT_EQ(triangles, 0);
  EXPECT_EQ(positions.size(), 1u);
}

TEST(FaceTableTest, LinkedFacesAndTheBaseGeometry) {
  TableFixture f;
  vek_shared_array<vek_long> numbers;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  // With no geometry records the two queries differ: the numbers query returns code 12, the faces
  // query succeeds with an empty array.
  EXPECT_EQ(f.db->GetBaseGeometryLinkedFaceNumbers(numbers), 12);
  EXPECT_EQ(f.db->GetBaseGeometryLinkedFaces(faces), VEK_OK);
  EXPECT_EQ(faces.size(), 0u);

  f.Geometry(0, 0, {0});
  f.Geometry(0, 1, {1});
  f.Geometry(1, 2, {2});
  // Each face links to different numbers, so the result shows which record was used: {3} would
  // mean record 0 and {5} record 2.
  f.Face(f.bodyA, f.a->faces[0], 1, 0, -1, {3});
  f.Face(f.bodyA, f.a->faces[1], 2, 1, -1, {4, 3});
  f.Face(f.bodyA, f.a->faces[2], 3, 2, -1, {5});
  f.Face(f.bodyB, f.b->faces[0], 4, 3);
  f.Face(f.bodyB, f.b->faces[1], 5, 4);
  EXPECT_EQ(f.db->GetLinkedFaceNumbers(1, numbers), 0);
  EXPECT_EQ(Vector(numbers), (std::vector<vek_long>{4, 3}));
  // Record 1 is the base: the record after it has kind 1.
  EXPECT_EQ(f.db->GetBaseGeometryLinkedFaceNumbers(numbers), 0);
  EXPECT_EQ(Vector(numbers), (std::vector<vek_long>{4, 3}));
  EXPECT_EQ(f.db->GetBaseGeometryLinkedFaces(faces), VEK_OK);
  ASSERT_EQ(faces.size(), 2u);
  // Link order carries over to the faces: number 4 is the second face of `b`, number 3 its first.
  EXPECT_EQ(faces[0], f.b->faces[1]);
  EXPECT_EQ(faces[1], f.b->faces[0]);

  std::vector<vek_long> linked;
  f.db->AddFlaggedBodyIds(Array<GUID>({Id(0xB)}));
  // Links to faces on a flagged body are left out. Numbers 4 and 3 both lie on B, so nothing
  // remains for face 1.
  f.db->Parts().faces.CollectLinked(1, linked, &f.db->Parts().model.flaggedBodyIds);
  EXPECT_TRUE(linked.empty());
}

TEST(FaceTableTest, FaceKeysOfNumbersAndFaces) {
  TableFixture f;
  f.Face(f.bodyA, f.a->faces[0], 42, 0);
  vek_long key = 0;
  EXPECT_EQ(f.db->GetFaceKeyOfNumber(0, key), 0);
  EXPECT_EQ(key, 42);
  // An unknown number still returns 0, so the caller has to recognise it by the key -1.
  EXPECT_EQ(f.db->GetFaceKeyOfNumber(7, key), 0);
  EXPECT_EQ(key, -1);

  // The preset 5 shows that a null face leaves the key untouched, whereas the orphan face at the
  // end sets it to -1.
  key = 5;
  EXPECT_EQ(f.db->GetFaceKeyOfFace(shared_ptr<IVEKTopolFace>(), key), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(key, 5);
  EXPECT_EQ(f.db->GetFaceKeyOfFace(f.a->faces[0], key), 0);
  EXPECT_EQ(key, 42);
  // A face the table does not know gets the generator's key.
  f.db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({f.bodyA, f.bodyB}));
  // The generator numbers faces across the primary bodies in order: A's three faces take 1 to 3
  // and B's take 4 and 5, so B's second face gets 5.
  EXPECT_EQ(f.db->GetFaceKeyOfFace(f.b->faces[1], key), 0);
  EXPECT_EQ(key, 5);
  // This face belongs to neither primary body and has no table entry, so neither source can supply
  // a key.
  const shared_ptr<FakeFace> orphan(new FakeFace);
  EXPECT_EQ(f.db->GetFaceKeyOfFace(orphan, key), VEK_NOT_AVAILABLE);
  EXPECT_EQ(key, -1);
}

}  // namespace
