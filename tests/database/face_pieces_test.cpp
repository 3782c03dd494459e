// GetFaceBodyPiecesSplit and GetFaceBodyPieces: the pieces of a face, whole or split by the query
// bodies, in each geometry record.
#include <memory>
#include <stdexcept>

#include "tests/database/pieces_fixtures.h"

namespace vek_test {
namespace {

using BodyArray = vek_shared_array<shared_ptr<IVEKBody>>;

// A box A in a kind-0 group and a box C beside it in a kind-1 group. C's face at x = 3 (area 4)
// lies outside A, so it is its own piece at record 0; the query body Q holds the half of it below
// z = 1, the body `Q2` all of it.
struct FaceModel {
  EnumerationFixture run;
  shared_ptr<IVEKBody> a, c;
  shared_ptr<IVEKBody> q = Wrap(RealBox({2.5, -1, -1}, {3.5, 3, 1}));
  shared_ptr<IVEKBody> q2 = Wrap(RealBox({2.5, -1, -1}, {3.5, 3, 3}));
  shared_ptr<IVEKTopolFace> face;  // C's face at x = 3
  vek_long key = -1;

  explicit FaceModel(const std::vector<shared_ptr<IVEKBody>>& query) {
    a = run.AddPrimary(RealBox({0, 0, 0}, {2, 2, 2}));
    c = run.AddPrimary(RealBox({3, 0, 0}, {4, 2, 2}));
    run.AddGroup(0, {a});
    run.AddGroup(1, {c});
    const double box[6] = {-5, -5, -5, 5, 5, 5};
    std::copy(box, box + 6, run.box);
    run.query = query;
    EXPECT_EQ(VEK_OK, run.Enumerate());
    shared_ptr<IVEKTopolBody> kernel;
    c->GetTopolBody(kernel);
    for (const shared_ptr<IVEKTopolFace>& candidate : FacesOf(kernel)) {
      double box[6];
      candidate->GetBox(box);
      if (box[0] == 3.0 && box[3] == 3.0) face = candidate;
    }
    EXPECT_TRUE(face);
    EXPECT_EQ(VEK_OK, run.db->GetFaceKeyOfFace(face, key));
  }
};

// Stores other query bodies, as a host does before its next enumeration.
void SetQueryBodies(CGeometryDB& db, const std::vector<shared_ptr<IVEKBody>>& query) {
  EnumerationInput input;
  input.queryBodies = Array(query);
  const double box[6] = {-5, -5, -5, 5, 5, 5};
  db.SetEnumerationInput(input, box);
}

struct Split {
  BodyArray outside, inside;
};

Split SplitOf(CGeometryDB& db, const shared_ptr<IVEKTopolFace>& face, vek_long g) {
  Split split;
  EXPECT_EQ(VEK_OK, db.GetFaceBodyPiecesSplit(face, g, split.outside, split.inside)) << "geometry " << g;
  return split;
}

BodyArray WholeOf(CGeometryDB& db, const shared_ptr<IVEKTopolFace>& face, vek_long g) {
  BodyArray pieces;
  EXPECT_EQ(VEK_OK, db.GetFaceBodyPieces(face, g, pieces)) << "geometry " << g;
  return pieces;
}

class FacePiecesOnEverySource : public testing::TestWithParam<Source> {};

// C's face in each kind of database: half of it outside Q, half inside, all of it
// a piece of record 0 and none of record 1.
TEST_P(FacePiecesOnEverySource, TheFaceIsSplitByTheQueryBody) {
  FaceModel model({});
  TempPath file;
  const shared_ptr<CGeometryDB> db = DatabaseFrom(GetParam(), model.run, file);
  SetQueryBodies(*db, {model.q});
  // The opened file's bodies are its own: its face comes from the key. The other two share the
  // model's bodies (a converted database builds its keys on the first key request).
  shared_ptr<IVEKTopolFace> face = model.face;
  if (GetParam() == Source::Reopened) {
    ASSERT_EQ(VEK_OK, db->GetFaceOfKey(model.key, face));
  }

  const Split split = SplitOf(*db, face, 0);
  EXPECT_NEAR(2.0, Measure(split.outside), 1e-9);
  EXPECT_NEAR(2.0, Measure(split.inside), 1e-9);
  EXPECT_NEAR(4.0, Measure(WholeOf(*db, face, 0)), 1e-9);
  const Split later = SplitOf(*db, face, 1);
  EXPECT_TRUE(later.outside.empty() && later.inside.empty());
  EXPECT_TRUE(WholeOf(*db, face, 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, FacePiecesOnEverySource,
                         testing::Values(Source::Enumerated, Source::Converted, Source::Reopened),
                         [](const testing::TestParamInfo<Source>& info) { return SourceName(info.param); });

TEST(FacePiecesSplitTest, WithoutQueryBodiesTheOutsidePiecesAreTheWholeFacesPieces) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  const Split split = SplitOf(db, model.face, 0);
  EXPECT_TRUE(split.inside.empty());
  EXPECT_NEAR(4.0, Measure(split.outside), 1e-9);
  EXPECT_EQ(Vector(split.outside), Vector(WholeOf(db, model.face, 0)));
  EXPECT_EQ(1u, db.Parts().caches.faceBodyIdCache.at(model.key).size()) << "the face body alone";
  EXPECT_TRUE(db.Parts().caches.faceBodyIdCache2.at(model.key).empty());
}

TEST(FacePiecesSplitTest, AFaceInsideOneQueryBodyHasOnlyInsidePieces) {
  FaceModel model({});
  SetQueryBodies(*model.run.db, {model.q2});
  const Split split = SplitOf(*model.run.db, model.face, 0);
  EXPECT_TRUE(split.outside.empty());
  EXPECT_NEAR(4.0, Measure(split.inside), 1e-9);
}

// One call computes the parts' pieces at every record: later calls for this or another record run
// no kernel Boolean.
TEST(FacePiecesSplitTest, TheSplitIsComputedOnceForEveryRecord) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  SetQueryBodies(db, {model.q});
  const Split first = SplitOf(db, model.face, 0);
  BooleanCounter booleans;
  const Split again = SplitOf(db, model.face, 0);
  EXPECT_EQ(Vector(first.outside), Vector(again.outside));
  EXPECT_EQ(Vector(first.inside), Vector(again.inside));
  SplitOf(db, model.face, 1);
  EXPECT_EQ(0, booleans.count);
}

TEST(FacePiecesSplitTest, OtherQueryBodiesDropThePartsOfTheOldOnes) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  SetQueryBodies(db, {model.q});
  SplitOf(db, model.face, 0);
  set_guid oldParts = db.Parts().caches.faceBodyIdCache.at(model.key);
  oldParts.insert(db.Parts().caches.faceBodyIdCache2.at(model.key).begin(),
                  db.Parts().caches.faceBodyIdCache2.at(model.key).end());
  ASSERT_EQ(2u, oldParts.size());

  SetQueryBodies(db, {model.q2});
  BooleanCounter booleans;
  const Split split = SplitOf(db, model.face, 0);
  EXPECT_GT(booleans.count, 0);
  EXPECT_TRUE(split.outside.empty());
  EXPECT_NEAR(4.0, Measure(split.inside), 1e-9);
  for (const GUID& id : oldParts) EXPECT_EQ(0u, db.Parts().caches.bodyPieces.count(id));
  EXPECT_EQ(1u, db.Parts().caches.cacheBodyIds.size());
  EXPECT_EQ(1u, db.Parts().caches.cacheBodyIds.count(GuidOf(model.q2)));
}

// Both queries share the cache of whole faces and outside parts; whichever runs first, the split
// reports the inside parts and the whole face's pieces are those of all its parts.
TEST(FacePiecesSplitTest, TheWholeFaceAndItsSplitAgreeWhicheverIsAskedFirst) {
  for (const bool wholeFirst : {true, false}) {
    FaceModel model({});
    CGeometryDB& db = *model.run.db;
    SetQueryBodies(db, {model.q});
    if (wholeFirst) {
      EXPECT_NEAR(4.0, Measure(WholeOf(db, model.face, 0)), 1e-9);
    }
    const Split split = SplitOf(db, model.face, 0);
    EXPECT_NEAR(2.0, Measure(split.outside), 1e-9) << "whole first: " << wholeFirst;
    EXPECT_NEAR(2.0, Measure(split.inside), 1e-9) << "whole first: " << wholeFirst;
    const BodyArray whole = WholeOf(db, model.face, 0);
    EXPECT_EQ(2u, whole.size()) << "whole first: " << wholeFirst;
    EXPECT_NEAR(4.0, Measure(whole), 1e-9) << "whole first: " << wholeFirst;
  }
}

TEST(FacePiecesTest, ArgumentsOutsideTheRecordsAreRefusedAndTheRecordCountGivesNothing) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  const BodyArray stale = Array(std::vector<shared_ptr<IVEKBody>>{model.a});
  const struct {
    const char* name;
    shared_ptr<IVEKTopolFace> face;
    vek_long g;
    vek_long whole;  // GetFaceBodyPieces' result; the split refuses all of them
  } cases[] = {{"index -1", model.face, -1, VEK_INVALID_ARGUMENT},
               {"index above the count", model.face, 3, VEK_INVALID_ARGUMENT},
               {"null face", shared_ptr<IVEKTopolFace>(), 0, VEK_INVALID_ARGUMENT},
               {"index equal to the count", model.face, 2, VEK_OK}};
  for (const auto& item : cases) {
    BodyArray pieces = stale, outside = stale, inside = stale;
    EXPECT_EQ(item.whole, db.GetFaceBodyPieces(item.face, item.g, pieces)) << item.name;
    EXPECT_EQ(item.whole == VEK_OK ? 0u : 1u, pieces.size()) << item.name;
    EXPECT_EQ(VEK_INVALID_ARGUMENT, db.GetFaceBodyPiecesSplit(item.face, item.g, outside, inside)) << item.name;
    EXPECT_EQ(2u, outside.size() + inside.size()) << item.name << ": the split's outputs are kept";
  }
  // The record count computed nothing, so nothing is cached that a later call would miss.
  EXPECT_TRUE(db.Parts().caches.faceBodyIdCache.empty());
  EXPECT_NEAR(4.0, Measure(WholeOf(db, model.face, 0)), 1e-9);
}

TEST(FacePiecesTest, TheWholeFaceIsComputedOnceForEveryRecord) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  const BodyArray first = WholeOf(db, model.face, 1);
  EXPECT_TRUE(first.empty());
  BooleanCounter booleans;
  EXPECT_NEAR(4.0, Measure(WholeOf(db, model.face, 0)), 1e-9) << "found in the cache for another record";
  EXPECT_TRUE(WholeOf(db, model.face, 1).empty());
  EXPECT_EQ(0, booleans.count);
}

// A face that no database key names is computed on every call, and leaves no cached pieces behind.
TEST(FacePiecesTest, AFaceWithoutKeyIsComputedEachTimeAndLeavesNothingBehind) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  SetQueryBodies(db, {model.q});
  const shared_ptr<IVEKTopolBody> stranger = RealBox({-4, -4, -4}, {-3, -3, -3});
  const shared_ptr<IVEKTopolFace> face = FacesOf(stranger).front();
  vek_long key = 0;
  db.GetFaceKeyOfFace(face, key);
  ASSERT_EQ(-1, key);
  const std::size_t cached = db.Parts().caches.bodyPieces.size();
  for (int call = 0; call < 2; ++call) {
    BooleanCounter booleans;
    EXPECT_NEAR(1.0, Measure(WholeOf(db, face, 0)), 1e-9);
    EXPECT_NEAR(1.0, Measure(SplitOf(db, face, 0).outside), 1e-9);
    EXPECT_GT(booleans.count, 0) << "call " << call;
    EXPECT_EQ(cached, db.Parts().caches.bodyPieces.size()) << "call " << call;
  }
  EXPECT_TRUE(db.Parts().caches.faceBodyIdCache.empty());
}

TEST(FacePiecesTest, AFaceBodyTheKernelCannotMakeGivesItsCodeOrNothing) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  for (const vek_long code : {vek_long(VEK_OK), vek_long(5)}) {
    const shared_ptr<FakeFace> face(new FakeFace);
    face->makeFaceBodyResult = code;  // and no body
    const BodyArray stale = Array(std::vector<shared_ptr<IVEKBody>>{model.a});
    BodyArray pieces = stale, outside = stale, inside = stale;
    EXPECT_EQ(code, db.GetFaceBodyPieces(face, 0, pieces));
    EXPECT_EQ(code, db.GetFaceBodyPiecesSplit(face, 0, outside, inside));
    EXPECT_EQ(1u, pieces.size());
    EXPECT_EQ(2u, outside.size() + inside.size());
  }
}

// A split that the kernel cannot make (its Boolean throws) has unknown parts: the face is not passed
// off as lying inside the query bodies. Either subtraction failing gives VEK_NOT_AVAILABLE and keeps the outputs.
TEST(FacePiecesSplitTest, ASplitTheKernelCannotMakeGivesACodeAndKeepsTheOutputs) {
  FaceModel model({});
  CGeometryDB& db = *model.run.db;
  SetQueryBodies(db, {model.q});
  for (const int failing : {1, 2}) {
    const shared_ptr<FakeBody> sheet = MakeFakeBody(1);
    sheet->kind = eVEKBodySheet;
    auto calls = std::make_shared<int>(0);
    sheet->boolean = [calls, failing](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long& error,
                                      vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
      if (++*calls == failing) throw std::runtime_error("kernel failure");
      const shared_ptr<FakeBody> part = MakeFakeBody(1);
      part->kind = eVEKBodySheet;
      part->volume = 0.5;
      results.resize(1);
      results[0] = part;
      error = 0;
    };
    const shared_ptr<FakeFace> face(new FakeFace);
    face->faceBody = sheet;
    const BodyArray stale = Array(std::vector<shared_ptr<IVEKBody>>{model.a});
    BodyArray outside = stale, inside = stale;
    EXPECT_EQ(VEK_NOT_AVAILABLE, db.GetFaceBodyPiecesSplit(face, 0, outside, inside)) << "failing call " << failing;
    EXPECT_EQ(failing, *calls);
    EXPECT_EQ(Vector(stale), Vector(outside)) << "failing call " << failing;
    EXPECT_EQ(Vector(stale), Vector(inside)) << "failing call " << failing;
  }
}

}  // namespace
}  // namespace vek_test
