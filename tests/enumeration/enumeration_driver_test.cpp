// Reuse of geometry records between enumerations, flagged bodies and failures inside an enumeration.
#include <gtest/gtest.h>

#include <algorithm>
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
    for (const auto& record : run.db->Geometries()) records.push_back(record.get());
    return records;
  }

  EnumerationFixture run;
  shared_ptr<IVEKBody> a, b, c;
};

TEST_F(EnumerationDriverTest, AnUnchangedInputRebuildsNothing) {
  ASSERT_EQ(VEK_OK, run.Enumerate());
  const auto before = Records();
  const std::size_t faces = run.db->Faces().size();
  ASSERT_EQ(2u, before.size());

  // Enumerating again, also with the primary bodies in another order.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) std::reverse(run.primary.begin(), run.primary.end());
    ASSERT_EQ(VEK_OK, run.Enumerate());
    EXPECT_EQ(before, Records());
    EXPECT_EQ(faces, run.db->Faces().size());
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
  EXPECT_FALSE(run.db->IsUnflagged(c));

  // A second kind-0 record that names the flagged body lets its faces in.
  EnumerationFixture named;
  named.primary = run.primary;
  named.flagged.push_back(GuidOf(c));
  named.AddGroup(0, {a, b});
  named.AddGroup(0, {c});
  ASSERT_EQ(VEK_OK, named.Enumerate());
  EXPECT_GT(entriesOf(*named.db, c), 0u);
}

TEST_F(EnumerationDriverTest, AnExceptionEndsTheEnumerationWithOneMessageAndEmptyCallbacks) {
  int calls = 0;
  run.onProgress = [&](vek_long) {
    if (++calls == 3) throw std::runtime_error("stop");
  };
  EXPECT_NE(VEK_OK, run.Enumerate());
  EXPECT_EQ(1, std::count(run.messages.begin(), run.messages.end(), std::wstring(kUnknownError)));
  EXPECT_EQ(std::wstring(kUnknownError), run.messages.back());

  // Both callbacks are gone.
  const std::size_t progressValues = run.progress.size();
  EXPECT_TRUE(run.db->ReportProgress(50));
  run.db->ReportMessage(L"late");
  EXPECT_EQ(progressValues, run.progress.size());
  EXPECT_EQ(std::wstring(kUnknownError), run.messages.back());

  // What was built stays, and survives a save and a reopen.
  ASSERT_EQ(2u, Records().size());
  EXPECT_FALSE(run.db->Faces().empty());
  TempPath file;
  ASSERT_EQ(VEK_OK, run.db->SaveToFile(file.c_str()));
  const shared_ptr<CGeometryDB> reopened = NewDatabase();
  bool done = false;
  ASSERT_EQ(VEK_OK, reopened->OpenDatabaseFile(file.c_str(), done));
  EXPECT_EQ(2u, reopened->Geometries().size());
  EXPECT_EQ(run.db->Faces().size(), reopened->Faces().size());
}

// Triangles that the backing file cannot take would leave faces without their triangles: the
// enumeration stops with the stream's code instead of reporting success.
TEST_F(EnumerationDriverTest, ABackingFileThatTakesNoTrianglesStopsTheEnumeration) {
  run.db->GetBackingStream().setstate(std::ios::badbit);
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
  const shared_ptr<FakeBody> input = MakeFakeBody(1);
  input->faces[0]->faceBody = sheet;

  EnumerationFixture run;
  const auto body = run.AddPrimary(input);
  run.AddGroup(0, {body});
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
