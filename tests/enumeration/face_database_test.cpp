// The faces of new records and the overlap pieces of the input faces, on real boxes.
#include <gtest/gtest.h>

#include "bodies/body_geometry.h"
#include "bodies/kernel_boolean.h"
#include "tests/enumeration/contact_models.h"
#include "tests/enumeration/enumeration_fixtures.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

// Enumerates small models and checks which face entries come out: an input face entered as itself
// where a record face covers it whole, a registered piece where it is covered in part, and the
// links between the two. A kernel face leads to its key through KeyOf, the key to face numbers,
// and a number to its entry or, through Linked, to its partners, so these look-ups follow a
// successful enumeration. The last two tests watch when progress is reported relative to the
// Booleans, and where boxes count as disjoint.
vek_long KeyOf(CGeometryDB& db, const shared_ptr<IVEKTopolFace>& face) {
  vek_long key = -1;
  db.GetFaceKeyOfFace(face, key);
  return key;
}

std::vector<vek_long> Linked(CGeometryDB& db, vek_long number) {
  vek_shared_array<vek_long> linked;
  db.GetLinkedFaceNumbers(number, linked);
  return Vector(linked);
}

TEST(FaceDatabase, AnInputFaceCoveredByARecordFaceIsEnteredItselfUnderItsKey) {
  EnumerationFixture run;
  const shared_ptr<IVEKTopolBody> cube = RealBox({0, 0, 0}, {1, 1, 1});
  const auto a = run.AddPrimary(cube);
  run.AddGroup(0, {a});
  ASSERT_EQ(VEK_OK, run.Enumerate());

  const CGeometryData& record = run.Record(0);
  ASSERT_EQ(6u, record.faceNumbers.size());
  EXPECT_EQ(0, record.firstFaceNumber);
  // One value per input face, 100 * i / 6 rounded down for i from 0 to 5; 100 itself is not
  // reported.
  EXPECT_EQ((std::vector<vek_long>{0, 16, 33, 50, 66, 83}), run.progress);
  for (const shared_ptr<IVEKTopolFace>& face : FacesOf(cube)) {
    vek_shared_array<vek_long> numbers;
    run.db->GetFaceNumbers(KeyOf(*run.db, face), numbers);
    ASSERT_EQ(1u, numbers.size());
    const FaceEntry& entry = run.db->Parts().faces.Find(numbers[0]);
    EXPECT_EQ(a, entry.body);
    // Compared by pointer: the entry must hold the very face of the input, not an equal copy.
    EXPECT_EQ(face, entry.face);
    EXPECT_EQ(0, entry.record->attribute) << "the geometry index of the input body";
    // Linked both ways with the one record face it covers.
    const std::vector<vek_long> covered = Linked(*run.db, numbers[0]);
    ASSERT_EQ(1u, covered.size());
    // The record's six faces start at number 0, so a number below 6 is a record face and not
    // another input face.
    EXPECT_LT(covered[0], 6);
    EXPECT_EQ(std::vector<vek_long>{numbers[0]}, Linked(*run.db, covered[0]));
  }
  EXPECT_EQ(std::wstring(L"\nCFacesDB3::InitGeometry(0)\n"), run.messages.front());
}

TEST(FaceDatabase, APartlyCoveredInputFaceIsEnteredAsRegisteredPieces) {
  EnumerationFixture run;
  // In x the domain ends near the middle of the block, while in y and z it reaches past the block
  // on both sides.
  const double box[6] = {-1, -1, -1, 5, 11, 11};
  std::copy(box, box + 6, run.box);
  const shared_ptr<IVEKTopolBody> block = RealBox({0, 0, 0}, {10, 10, 10});
  const auto a = run.AddPrimary(block);
  // A record of kind 1 is the block clipped to the domain: its bottom covers half of the block's.
  const auto other = VEK_Geometry::Instance(RealBox({20, 0, 0}, {21, 1, 1}), guid_utils::CreateUUID());
  run.secondary.push_back(other);
  run.AddGroup(1, {other});
  ASSERT_EQ(VEK_OK, run.Enumerate());

  shared_ptr<IVEKTopolFace> bottom;
  for (const auto& face : FacesOf(block)) {
    double normal[3] = {0, 0, 0};
    face->GetPlaneNormal(normal);
    if (normal[2] < -0.5) bottom = face;
  }
  ASSERT_TRUE(bottom);
  vek_shared_array<vek_long> numbers;
  run.db->GetFaceNumbers(KeyOf(*run.db, bottom), numbers);
  ASSERT_EQ(1u, numbers.size());
  const FaceEntry& piece = run.db->Parts().faces.Find(numbers[0]);
  EXPECT_NE(a, piece.body) << "a piece, not the input body";
  EXPECT_NE(bottom, piece.face);
  double area = 0.0;
  piece.face->GetArea(area);
  // The piece runs to x = 5.006, slightly past the box's 5, and over the block's full 10 in y:
  // 50.06 of the bottom's 100. A plain 50 would fail at this tolerance.
  EXPECT_NEAR(5.006 * 10.0, area, 1e-9);
  EXPECT_EQ(-1, piece.record->attribute) << "the input body is in no record's collection";
  bool registered = false;
  // lock() gives null for a body that is already gone; the match is by pointer, so only the
  // piece's own body counts.
  for (const vek::KnownBody& known : run.db->Parts().registry.Entries()) registered |= known.body.lock() == piece.body;
  EXPECT_TRUE(registered);
  ASSERT_EQ(1u, piece.record->linkedFaceNumbers.size());
  EXPECT_EQ(std::vector<vek_long>{numbers[0]}, Linked(*run.db, piece.record->linkedFaceNumbers[0]));
}

TEST(FaceDatabase, ProgressKeepsPaceWithTheSearches) {
  // A record of kind 1 is no union: every overlap is searched for with a common Boolean.
  EnumerationFixture run;
  for (const shared_ptr<IVEKTopolBody>& solid : ContactUnits(2)) run.AddPrimary(solid);
  const auto other = VEK_Geometry::Instance(RealBox({90, 0, 0}, {91, 1, 1}), guid_utils::CreateUUID());
  run.secondary.push_back(other);
  run.AddGroup(1, {other});
  std::size_t commons = 0;
  std::vector<std::size_t> commonsAtProgress;
  // Takes a snapshot of the running count at each progress value, which shows how much searching
  // came before it.
  run.onProgress = [&](vek_long) { commonsAtProgress.push_back(commons); };
  VEK_System::SetThreadCount(1);  // the observer sees the Booleans of the calling thread
  {
    vek::ScopedBooleanObserver observer(
        [&](const shared_ptr<IVEKTopolBody>&, vek_long operation, const vek_shared_array<shared_ptr<IVEKTopolBody>>&) {
          // Other operations are left out, since only common Booleans stand for overlap searches
          // here.
          if (operation == eVEKBooleanCommon) ++commons;
        });
    ASSERT_EQ(VEK_OK, run.Enumerate());
  }
  VEK_System::SetThreadCount(0);
  // Gives the bounds below their meaning: if all searches ran before the first progress value,
  // that snapshot would hold the full count, above 10, and fail the limit of 5.
  ASSERT_GT(commons, 10u);
  ASSERT_FALSE(commonsAtProgress.empty());
  // Each value follows the searches of its input face only, not those of the faces after it.
  EXPECT_LT(commonsAtProgress.front(), 5u);
  // Guards the other end: values reported ahead of the searches would leave the last snapshot far
  // below the total.
  EXPECT_GT(commonsAtProgress.back(), commons / 2);
}

TEST(FaceDatabase, BoxesTouchingOrApartByAtMostTheToleranceAreNotDisjoint) {
  const vek::Box unit{{{0, 0, 0}}, {{1, 1, 1}}};
  // 1.0 + gap is exact in a double, so that case sits right on the tolerance and must still count
  // as touching; twice the gap is the first case beyond it. The negative case puts the same
  // distance on the other side, where the moved box ends at -2 * gap.
  const double gap = 1.1920928955078125e-07;
  struct Case {
    double dx;
    bool disjoint;
  } cases[] = {{0.5, false}, {1.0, false}, {1.0 + gap, false}, {1.0 + 2 * gap, true}, {-1.0 - 2 * gap, true}};
  for (const Case& c : cases) {
    const vek::Box moved{{{c.dx, 0, 0}}, {{c.dx + 1, 1, 1}}};
    EXPECT_EQ(c.disjoint, unit.Disjoint(moved)) << c.dx;
    EXPECT_EQ(c.disjoint, moved.Disjoint(unit)) << c.dx;
  }
}

}  // namespace
}  // namespace vek_test
