// Reuse of geometry records between enumerations, flagged bodies and failures inside an enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "tests/enumeration/enumeration_fixtures.h"

namespace vek_test {
namespace {

const wchar_t kUnknownError[] = L"Unknown error in CGeometryDB::DoEnumGeometries\n";

// Three overlapping boxes and a cylinder apart, in two groups of different kinds.
class EnumerationDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    a = run.AddPrimary(RealBox({0, 0, 0}, {2, 2, 2}));
    b = run.AddPrimary(RealBox({1, 1, 1}, {3, 3, 3}));
    c = run.AddPrimary(RealCylinder({10, 0, 0}, {0, 0, 1}, 1, 2));
    run.AddGroup(0, {a, b});
    run.AddGroup(1, {c});
  }

  std::vector<const CGeometryData*> Records() const {
    std::vector<const CGeometryData*> records;
    for (const auto& record : run.db->Parts().records.All()) records.push_back(record.get());
    return records;
  }

  EnumerationFixture run;
  shared_ptr<IVEKBody> a, b, c;
};

TEST_F(EnumerationDriverTest, AnUnchangedInputRebuildsNothing) {
  ASSERT_EQ(VEK_OK, run.Enumerate());
  const auto before = Records();
  const std::size_t faces = run.db->Parts().faces.Entries().size();
  ASSERT_EQ(2u, before.size());

  // Enumerating again, also with the primary bodies in another order.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) std::reverse(run.primary.begin(), run.primary.end());
    ASSERT_EQ(VEK_OK, run.Enumerate());
    EXPECT_EQ(before, Records());
    EXPECT_EQ(faces, run.db->Parts().faces.Entries().size());
    EXPECT_TRUE(run.progress.empty()) << "no face data was built";
    EXPECT_EQ((std::vector<std::wstring>{L"\nCFacesDB3::InitGeometry(0)\n", L"\nCFacesDB3::InitGeometry(1)\n"}),
              run.messages);
  }
}

TEST_F(EnumerationDriverTest, RecordsAreRebuiltFromTheFirstThatNoLongerMatches) {
  ASSERT_EQ(VEK_OK, run.Enumerate());
  const auto first = Records();

  run.groups[1].kind = 2;  // only the second record changes
  ASSERT_EQ(VEK_OK, run.Enumerate());
  EXPECT_EQ(first[0], Records()[0]);
  EXPECT_NE(first[1], Records()[1]);
  EXPECT_EQ(std::wstring(L"\nCFacesDB3::InitGeometry(1)\n"), run.messages.back());

  run.groups.pop_back();  // fewer groups than records: everything is rebuilt
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(1u, Records().size());
  EXPECT_NE(first[0], Records()[0]);

  const auto kept = Records();
  run.AddPrimary(RealBox({20, 0, 0}, {21, 1, 1}));  // another body: everything is rebuilt
  ASSERT_EQ(VEK_OK, run.Enumerate());
  EXPECT_NE(kept[0], Records()[0]);
}

TEST_F(EnumerationDriverTest, AnEmptyGroupEndsTheWalk) {
  GroupInput empty;
  empty.kind = 1;
  run.groups.insert(run.groups.begin() + 1, empty);
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, Records().size());
  EXPECT_TRUE(run.Record(1).bodies.empty());
  EXPECT_TRUE(run.Record(1).faceNumbers.empty());
}

TEST_F(EnumerationDriverTest, FlaggedBodiesGiveFacesOnlyWhereALaterKindZeroRecordNamesThem) {
  const auto entriesOf = [](CGeometryDB& db, const shared_ptr<IVEKBody>& body) {
    std::size_t entries = 0;
    shared_ptr<IVEKTopolBody> kernel;
    body->GetTopolBody(kernel);
    for (const auto& face : FacesOf(kernel)) {
      vek_long key = -1;
      db.GetFaceKeyOfFace(face, key);
      vek_shared_array<vek_long> numbers;
      db.GetFaceNumbers(key, numbers);
      entries += numbers.size();
    }
    return entries;
  };
  run.flagged.push_back(GuidOf(c));
  ASSERT_EQ(VEK_OK, run.Enumerate());
  EXPECT_EQ(0u, entriesOf(*run.db, c));
  EXPECT_GT(entriesOf(*run.db, a), 0u);
  // Flags given once stay.
  run.flagged.clear();
  ASSERT_EQ(VEK_OK, run.Enumerate());
  EXPECT_FALSE(run.db->Parts().model.IsUnflagged(c));

  // A second kind-0 record that names the flagged body lets its faces in.
  EnumerationFixture named;
  named.primary = run.primary;
  named.flagged.push_back(GuidOf(c));
  named.AddGroup(0, {a, b});
  named.AddGroup(0, {c});
  ASSERT_EQ(VEK_OK, named.Enumerate());
  EXPECT_GT(entriesOf(*named.db, c), 0u);
}

TEST_F(EnumerationDriverTest, AnExceptionEndsTheEnumerationWithOneMessage) {
  int calls = 0;
  run.onProgress = [&](vek_long) {
    if (++calls == 3) throw std::runtime_error("stop");
  };
  EXPECT_NE(VEK_OK, run.Enumerate());
  EXPECT_EQ(1, std::count(run.messages.begin(), run.messages.end(), std::wstring(kUnknownError)));
  EXPECT_EQ(std::wstring(kUnknownError), run.messages.back());
}

// The face entries of a database enumerated once, without failure, from the fixture's input.
std::size_t FaceCountOfACleanRun(const EnumerationFixture& input) {
  EnumerationFixture clean;
  clean.primary = input.primary;
  clean.groups = input.groups;
  EXPECT_EQ(VEK_OK, clean.Enumerate());
  return clean.db->Parts().faces.Entries().size();
}

// Every record has its own faces, each with triangles, and no face number is shared.
void ExpectWholeRecords(const CGeometryDB& db) {
  std::set<vek_long> seen;
  for (const auto& record : db.Parts().records.All()) {
    EXPECT_TRUE(record->hasFaceData);
    EXPECT_FALSE(record->faceNumbers.empty());
    for (vek_long number : record->faceNumbers) {
      EXPECT_TRUE(seen.insert(number).second) << "face number " << number << " in two records";
      const FaceEntry& entry = db.Parts().faces.Find(number);
      ASSERT_TRUE(entry.record) << "face number " << number << " has no entry";
      EXPECT_GT(entry.record->triangleCount, 0);
    }
  }
}

// A failure while the face data is built leaves only whole records; the next enumeration builds
// what is missing, and a later rebuild of an earlier record takes no other record's faces.
TEST_F(EnumerationDriverTest, AFailedEnumerationLeavesOnlyWholeRecords) {
  // One progress value per input face and record: the failure strikes in record 1's face data.
  const int inputFaces = 6 + 6 + 3;
  int calls = 0;
  run.onProgress = [&](vek_long) {
    if (++calls == inputFaces + 5) throw std::runtime_error("stop");
  };
  EXPECT_NE(VEK_OK, run.Enumerate());
  ASSERT_EQ(1u, Records().size()) << "record 1 had no face data and is gone";
  ExpectWholeRecords(*run.db);
  const CGeometryData* kept = Records()[0];

  run.onProgress = nullptr;
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, Records().size());
  EXPECT_EQ(kept, Records()[0]) << "the whole record is reused";
  ExpectWholeRecords(*run.db);
  EXPECT_EQ(FaceCountOfACleanRun(run), run.db->Parts().faces.Entries().size());

  run.groups[0].bodyIds = Array(std::vector<GUID>{GuidOf(a)});  // record 0 and all after it are rebuilt
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, Records().size());
  ExpectWholeRecords(*run.db);
  EXPECT_EQ(FaceCountOfACleanRun(run), run.db->Parts().faces.Entries().size());

  // A failure in the first record's face data leaves nothing, and the next run builds it all.
  calls = 0;
  run.onProgress = [&](vek_long) {
    if (++calls == 3) throw std::runtime_error("stop");
  };
  run.groups[0].bodyIds = Array(std::vector<GUID>{GuidOf(b)});
  EXPECT_NE(VEK_OK, run.Enumerate());
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(run.db->Parts().faces.Entries().empty());
  run.onProgress = nullptr;
  ASSERT_EQ(VEK_OK, run.Enumerate());
  ASSERT_EQ(2u, Records().size());
  ExpectWholeRecords(*run.db);
  EXPECT_EQ(FaceCountOfACleanRun(run), run.db->Parts().faces.Entries().size());
}

// A failure as a record's face data starts (here its message to the host throws) takes none of
// the faces of the whole records before it.
TEST_F(EnumerationDriverTest, AFailureAsARecordsFaceDataStartsKeepsTheRecordsBeforeWhole) {
  run.onMessage = [](const wchar_t* text) {
    if (std::wstring(text).find(L"InitGeometry(1)") != std::wstring::npos) throw std::runtime_error("stop");
  };
  EXPECT_NE(VEK_OK, run.Enumerate());
  ASSERT_EQ(1u, Records().size());
  ExpectWholeRecords(*run.db);
}

// Triangles that the backing file cannot take would leave faces without their triangles: the
// enumeration stops with the stream's code instead of reporting success.
TEST_F(EnumerationDriverTest, ABackingFileThatTakesNoTrianglesStopsTheEnumeration) {
  run.db->Parts().faces.Backing().Stream().setstate(std::ios::badbit);
  EXPECT_EQ(static_cast<vek_long>(eVEKStreamNotGood), run.Enumerate());
  EXPECT_EQ(1, std::count(run.messages.begin(), run.messages.end(), std::wstring(kUnknownError)));
}

// A kernel whose Boolean throws while the input faces are matched: a failed Boolean, reported
// with the record and again whenever the record is reused.
TEST(EnumerationDriverFakeKernel, ABooleanThatThrowsIsAFailedBoolean) {
  ScopedFakeKernel kernel;
  const shared_ptr<FakeBody> sheet = MakeFakeBody(1);
  sheet->boolean = [](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long&,
                      vek_shared_array<shared_ptr<IVEKTopolBody>>&) { throw std::runtime_error("kernel failure"); };
  // Two bodies: their union is a body of a new face where the input's face lies, which the search
  // resolves with a Boolean of the input face's sheet. Either body may be the union's target (the
  // group's order follows the GUIDs): both unite alike.
  const shared_ptr<FakeBody> input = MakeFakeBody(1);
  input->faces[0]->faceBody = sheet;
  const shared_ptr<FakeBody> other = MakeFakeBody(1);
  const shared_ptr<FakeSurface> surface = input->faces[0]->surface;
  input->boolean = other->boolean = [surface](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&,
                                              vek_long& error, vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
    const shared_ptr<FakeBody> united = MakeFakeBody(1);
    united->faces[0]->surface = surface;
    united->faces[0]->faceBody = MakeFakeBody(1);
    error = 0;
    results.resize(1);
    results[0] = united;
  };

  EnumerationFixture run;
  run.AddGroup(0, {run.AddPrimary(input), run.AddPrimary(other)});
  ASSERT_EQ(VEK_OK, run.Enumerate());
  const std::wstring expected = L"\nCFacesDB3::InitGeometry(0)\nError in Boolean operations! Error code = 2\n";
  EXPECT_EQ(expected, run.Record(0).messageText.str());
  EXPECT_EQ(1, std::count(run.messages.begin(), run.messages.end(),
                          std::wstring(L"Error in Boolean operations! Error code = 2\n")));

  ASSERT_EQ(VEK_OK, run.Enumerate());
  EXPECT_EQ(std::vector<std::wstring>{expected}, run.messages);
}

}  // namespace
}  // namespace vek_test
