// The bodies of new geometry records, built from their groups on real kernel bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/enumeration/enumeration_fixtures.h"
#include "tests/support/odd_solids.h"

namespace vek_test {
namespace {

// Checks by volume which solids each geometry record ends up with after an enumeration. Each test
// fills an EnumerationFixture with bodies, groups and, where the default won't do, a domain box.
// It then calls Enumerate once and reads the records by index. The kind given to AddGroup decides
// the outcome: kind 0 unites the group's bodies, while the other kinds used here get what the
// groups leave over. Inputs are mostly axis-aligned boxes, so the expected volumes can be worked
// out by hand.
double Volume(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  body->GetTopolBody(kernel);
  return MeasureOf(kernel);
}

// Both the id and the pointer have to match. The registry's reference has to be locked first, and
// an entry whose body is gone locks to null, which equals no living body.
bool IsRegistered(const CGeometryDB& db, const shared_ptr<IVEKBody>& body) {
  const GUID id = GuidOf(body);
  for (const vek::KnownBody& known : db.Parts().registry.Entries())
    if (known.id == id && known.body.lock() == body) return true;
  return false;
}

TEST(GeometryConstruction, AKindZeroRecordIsTheRegisteredUnionOfItsBodies) {
  EnumerationFixture run;
  const auto a = run.AddPrimary(RealBox({0, 0, 0}, {2, 2, 2}));
  const auto b = run.AddPrimary(RealBox({1, 1, 1}, {3, 3, 3}));
  run.AddGroup(0, {a, b});
  ASSERT_EQ(VEK_OK, run.Enumerate());
  const CGeometryData& record = run.Record(0);
  ASSERT_EQ(1u, record.bodies.size());
  // Each cube has volume 8 and they share the unit cube from (1,1,1) to (2,2,2): 8 + 8 - 1 = 15. A
  // plain list of the two bodies would give 16.
  EXPECT_NEAR(15.0, Volume(record.bodies.front()), 1e-9);
  EXPECT_TRUE(IsRegistered(*run.db, record.bodies.front()));
  EXPECT_EQ(2u, record.collection.bodyGuids.size());
}

TEST(GeometryConstruction, RecordsOfOtherKindsShareWhatIsLeftOfThePrimaryBodies) {
  EnumerationFixture run;
  const auto a = run.AddPrimary(RealBox({0, 0, 0}, {1, 1, 1}));
  const auto b = run.AddPrimary(RealBox({5, 0, 0}, {7, 1, 1}));
  run.tertiary.push_back(VEK_Geometry::Instance(RealBox({0, 5, 0}, {3, 6, 1}), guid_utils::CreateUUID()));
  // Both records name body a: the first one takes it, and the second can't have it either.
  run.AddGroup(1, {a});
  run.AddGroup(1, {a});
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, run.db->Parts().records.All().size());
  for (std::size_t i = 0; i < 2; ++i) {
    // Body b (2 * 1 * 1 = 2) and the tertiary box (3 * 1 * 1 = 3) remain once a is taken. Both
    // records show the same 5, so the first one does not use these bodies up.
    EXPECT_NEAR(2.0 + 3.0, TotalMeasure(run.KernelBodies(run.Record(i).bodies)), 1e-9) << "record " << i;
    for (const auto& body : run.Record(i).bodies) EXPECT_TRUE(IsRegistered(*run.db, body));
  }
  // Only the first record keeps the rest of the domain.
  EXPECT_NEAR(200.0 * 200.0 * 200.0 - 5.0, TotalMeasure(run.KernelBodies(run.Record(0).collection)), 1e-3);
  EXPECT_TRUE(run.Record(1).collection.empty());
}

TEST(GeometryConstruction, ARecordWithNothingLeftTakesThePreviousBodiesMinusItsGroup) {
  EnumerationFixture run;
  const double box[6] = {0, 0, 0, 10, 10, 10};
  // The box has to be in place before Enumerate, because the expected volumes derive from this
  // domain of side 10.
  std::copy(box, box + 6, run.box);
  const auto a = run.AddPrimary(RealBox({0, 0, 0}, {4, 10, 10}));
  const auto s = VEK_Geometry::Instance(RealBox({4, 0, 0}, {6, 10, 10}), guid_utils::CreateUUID());
  run.secondary.push_back(s);
  run.AddGroup(1, {a});     // nothing but a is available: the enlarged domain minus a
  run.AddGroup(2, {a, s});  // nothing left either: record 0 minus a and s
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, run.db->Parts().records.All().size());
  // A thousandth of 10 is 0.01 on either side, so each edge grows to 10.02 and the volume to about
  // 1006.012.
  const double enlarged = 10.02 * 10.02 * 10.02;  // the kernel's margin is a thousandth per side
  EXPECT_NEAR(enlarged - 400.0, TotalMeasure(run.KernelBodies(run.Record(0).bodies)), 1e-6);
  // Record 0 already lacks a (4 * 10 * 10 = 400), so subtracting the second group only takes away
  // s (2 * 10 * 10 = 200), leaving about 406.012.
  EXPECT_NEAR(enlarged - 600.0, TotalMeasure(run.KernelBodies(run.Record(1).bodies)), 1e-6);
}

TEST(GeometryConstruction, AFlatDomainGivesNoBoxBodyAndAnEmptyFirstRecord) {
  EnumerationFixture run;
  // The lowest and highest z are both 0, so the domain has no volume to make a solid from.
  const double flat[6] = {0, 0, 0, 10, 10, 0};
  std::copy(flat, flat + 6, run.box);
  const auto a = run.AddPrimary(RealBox({0, 0, 0}, {1, 1, 1}));
  run.AddPrimary(RealBox({5, 0, 0}, {6, 1, 1}));
  run.AddGroup(1, {a});
  run.AddGroup(1, {a});
  ASSERT_EQ(VEK_OK, run.Enumerate());
  // Two groups were added, but only one record comes out. This has to stop the test on failure,
  // since the checks below read record 0.
  ASSERT_EQ(1u, run.db->Parts().records.All().size()) << "the walk ends after an empty record";
  EXPECT_TRUE(run.Record(0).bodies.empty());
  EXPECT_TRUE(run.Record(0).collection.empty());
  EXPECT_EQ(0.0, run.Record(0).maxDeviation);
}

TEST(GeometryConstruction, ARecordTheKernelDoubtsIsMarkedSuspectAndStaysSoInTheFile) {
  // Its shells cross: no Boolean can give the volumes that its own volume asks for.
  EnumerationFixture run;
  const auto crossing = run.AddPrimary(MakeCrossingShells({2, 2, 2}, {6, 6, 6}, {4, 4, 4}, {8, 8, 8}));
  // The second group names only the crossing solid, so this sound box is what its record can be
  // built from.
  run.AddPrimary(RealBox({20, 0, 0}, {22, 2, 2}));
  run.AddGroup(0, {crossing});
  run.AddGroup(1, {crossing});
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, run.db->Parts().records.Count());
  EXPECT_TRUE(run.Record(0).suspect) << "its domain remainder lacks the doubtful solid";
  const auto said = std::find_if(run.messages.begin(), run.messages.end(), [](const std::wstring& text) {
    return text.find(L"Record 0 may be wrong") != std::wstring::npos;
  });
  EXPECT_NE(said, run.messages.end());

  TempPath file;
  ASSERT_EQ(VEK_OK, run.db->SaveToFile(file.c_str()));
  // Reading into a new database means the marks checked below can only come from the file.
  const shared_ptr<CGeometryDB> reopened = NewDatabase();
  bool done = false;
  ASSERT_EQ(VEK_OK, reopened->OpenDatabaseFile(file.c_str(), done));
  ASSERT_EQ(2u, reopened->Parts().records.Count());
  EXPECT_TRUE(reopened->Parts().records.At(0).suspect);
  // The mark belongs to a single record: the doubt about record 0 must not spread to its
  // neighbour.
  EXPECT_FALSE(reopened->Parts().records.At(1).suspect);
}

}  // namespace
}  // namespace vek_test
