// GetBodyPieces: the pieces of a body, or of the domain block, in each geometry record.
#include <memory>
#include <sstream>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "database/body_pieces.h"
#include "database/database_door.h"
#include "tests/database/pieces_fixtures.h"

namespace vek_test {
namespace {

class BodyPiecesOnEverySource : public testing::TestWithParam<Source> {};

// Each box lies in the first record, the cylinder in the second; the domain's pieces are the block
// less the boxes in the first record and the cylinder's region in the second. The same answers
// come from the enumerated database, its converted copy and its file, and come from the cache the
// second time.
TEST_P(BodyPiecesOnEverySource, EachBodyLiesInTheRecordOfItsGroup) {
  TwoGroupModel model;
  ASSERT_EQ(VEK_OK, model.run.Enumerate());
  TempPath file;
  const shared_ptr<CGeometryDB> db = DatabaseFrom(GetParam(), model.run, file);
  ASSERT_EQ(2u, db->Parts().records.All().size());
  const shared_ptr<IVEKBody> a = PrimaryOf(*db, model.a), b = PrimaryOf(*db, model.b), c = PrimaryOf(*db, model.c);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(GetParam() == Source::Reopened, IsDeferred(a) && IsDeferred(c));

  const struct {
    const char* name;
    shared_ptr<IVEKBody> body;
    double measures[2];
  } cases[] = {{"A", a, {8.0, 0.0}},
               {"B", b, {8.0, 0.0}},
               {"C", c, {0.0, 2.0 * kPi}},
               {"domain", shared_ptr<IVEKBody>(), {TwoGroupModel::kDomainVolume - 15.0, 2.0 * kPi}}};
  std::vector<std::vector<shared_ptr<IVEKBody>>> first;
  for (const auto& item : cases)
    for (vek_long g = 0; g < 2; ++g) {
      const vek_shared_array<shared_ptr<IVEKBody>> pieces = Pieces(*db, item.body, g);
      EXPECT_NEAR(item.measures[g], Measure(pieces), 1e-6 * TwoGroupModel::kDomainVolume)
          << item.name << " at geometry " << g;
      first.push_back(Vector(pieces));
    }

  BooleanCounter booleans;
  std::size_t next = 0;
  for (const auto& item : cases)
    for (vek_long g = 0; g < 2; ++g) EXPECT_EQ(first[next++], Vector(Pieces(*db, item.body, g))) << item.name;
  EXPECT_EQ(0, booleans.count) << "the second pass reads the cache";
}

INSTANTIATE_TEST_SUITE_P(Sources, BodyPiecesOnEverySource,
                         testing::Values(Source::Enumerated, Source::Converted, Source::Reopened),
                         [](const testing::TestParamInfo<Source>& info) { return SourceName(info.param); });

// Record 0's remainder spares the piece queries the Booleans whose answers it gives: the domain's
// pieces there are the remainder, a body of the union lies whole in the domain box or is clipped to
// it. The answers are those of the Booleans, which the same database without that knowledge runs,
// and the knowledge survives the file.
TEST(BodyPieceShortcuts, GiveWhatTheBooleansGive) {
  struct Case {
    const char* name;
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    std::vector<std::pair<vek_long, std::vector<std::size_t>>> groups;
    std::array<double, 6> domain;
    bool remainder;  // record 0 knows its collection as the remainder
  };
  const Case cases[] = {
      {"one body", {RealCylinder({0, 0, 0}, {0, 0, 1}, 2, 3)}, {{0, {0}}}, {-5, -5, -5, 5, 5, 5}, true},
      {"overlapping bodies and a void",
       {RealBox({0, 0, 0}, {4, 4, 4}), RealSphere({4, 4, 4}, 2), RealBox({6, 0, 0}, {8, 4, 4})},
       {{0, {0, 1}}, {1, {2}}},
       {-5, -5, -5, 10, 10, 10},
       true},
      {"a body across the domain box", {RealBox({0, 0, 0}, {4, 4, 4})}, {{0, {0}}}, {1, 1, 1, 10, 10, 10}, true},
      {"touching bodies",
       {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({2, 0, 0}, {4, 2, 2})},
       {{0, {0, 1}}},
       {-5, -5, -5, 5, 5, 5},
       true},
      {"record 0 of kind 1",
       {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({4, 0, 0}, {6, 2, 2})},
       {{1, {0}}},
       {-5, -5, -5, 10, 10, 10},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnumerationFixture run;
    std::copy(c.domain.begin(), c.domain.end(), run.box);
    std::vector<shared_ptr<IVEKBody>> bodies;
    for (const auto& kernelBody : c.bodies) bodies.push_back(run.AddPrimary(kernelBody));
    for (const auto& group : c.groups) {
      std::vector<shared_ptr<IVEKBody>> members;
      for (std::size_t index : group.second) members.push_back(bodies[index]);
      run.AddGroup(group.first, members);
    }
    ASSERT_EQ(VEK_OK, run.Enumerate());
    vek::DatabaseParts& parts = run.db->Parts();
    ASSERT_EQ(c.remainder, parts.records.At(0).collectionIsRemainder);
    bodies.push_back(shared_ptr<IVEKBody>());  // the domain
    const vek_long records = static_cast<vek_long>(parts.records.Count());

    const auto measures = [&] {
      std::vector<double> all;
      for (const auto& body : bodies)
        for (vek_long g = 0; g < records; ++g) all.push_back(Measure(Pieces(*run.db, body, g)));
      return all;
    };
    BooleanCounter shortcut;
    const std::vector<double> known = measures();
    const int shortcutBooleans = shortcut.count;

    TempPath file;
    ASSERT_EQ(VEK_OK, run.db->SaveToFile(file.c_str()));
    const shared_ptr<CGeometryDB> reopened = NewDatabase();
    bool done = false;
    ASSERT_EQ(VEK_OK, reopened->OpenDatabaseFile(file.c_str(), done));
    EXPECT_EQ(c.remainder, reopened->Parts().records.At(0).collectionIsRemainder);

    parts.records.At(0).collectionIsRemainder = false;
    vek::DatabaseDoor(*run.db).ForgetPieces();
    BooleanCounter general;
    const std::vector<double> computed = measures();
    ASSERT_EQ(computed.size(), known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
      EXPECT_NEAR(computed[i], known[i], 1e-7 * std::max(1.0, std::abs(computed[i])))
          << "body " << i / records << " at record " << i % records;
    }
    if (c.remainder) {
      EXPECT_LT(shortcutBooleans, general.count);
    }
  }
}

const std::array<double, 6> kDomain = {-10, -10, -10, 10, 10, 10};

// The domain block less `inside`: the region that an enumeration leaves with record 0.
std::vector<shared_ptr<IVEKBody>> DomainWithout(const shared_ptr<IVEKTopolBody>& inside) {
  vek_long error = 0;
  std::vector<shared_ptr<IVEKBody>> rest;
  for (const auto& piece : Combine(RealBox({-10, -10, -10}, {10, 10, 10}), eVEKBooleanSubtract, {inside}, error))
    rest.push_back(Wrap(piece));
  EXPECT_EQ(0, error);
  return rest;
}

// The sheet of the lowest face of a box body.
shared_ptr<IVEKBody> BottomSheet(const shared_ptr<IVEKTopolBody>& box) {
  double bodyBox[6];
  box->GetBox(bodyBox);
  const std::vector<shared_ptr<IVEKTopolFace>> faces = FacesOf(box);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    double faceBox[6];
    faces[i]->GetBox(faceBox);
    if (std::abs(faceBox[5] - bodyBox[2]) < 1e-9) return SheetOf(box, i);
  }
  ADD_FAILURE() << "no bottom face";
  return shared_ptr<IVEKBody>();
}

TEST(BodyPiecesTest, ABodyIntroducedAtARecordHasPiecesThereOnly) {
  ConvertedDatabase converted(kDomain);
  CGeometryDB& db = *converted.db;
  const shared_ptr<IVEKBody> x = Wrap(RealBox({2, 2, 2}, {6, 6, 6}));
  const std::vector<shared_ptr<IVEKBody>> region = {Wrap(RealBox({0, 0, 0}, {4, 4, 4})),
                                                    Wrap(RealBox({5, 5, 5}, {8, 8, 8})),
                                                    Wrap(RealBox({-9, -9, -9}, {-8, -8, -8}))};
  const std::vector<shared_ptr<IVEKBody>> other = {Wrap(RealBox({-5, -5, -5}, {-4, -4, -4}))};
  converted.AddRecord(0, {}, other, other);
  converted.AddRecord(6, {}, other, other);
  converted.AddRecord(6, {GuidOf(x)}, region, other);
  converted.AddRecord(6, {}, region, other);

  BooleanCounter booleans;
  const vek_shared_array<shared_ptr<IVEKBody>> pieces = Pieces(db, x, 2);
  EXPECT_EQ(2u, pieces.size()) << "the common parts with the two overlapping bodies; the third is apart";
  EXPECT_NEAR(8.0 + 1.0, Measure(pieces), 1e-9);
  EXPECT_EQ(2, booleans.count);
  for (vek_long g : {0, 1, 3}) EXPECT_EQ(0u, Pieces(db, x, g).size()) << "geometry " << g;
  EXPECT_EQ(2, booleans.count) << "the other records were known to hold nothing";
}

// Record 0 holds a box R and leaves the rest of the domain in its collection. A sheet at record 0
// is what lies outside R; a solid at record 0 is its common part with the rest of the domain.
TEST(BodyPiecesTest, AtTheFirstRecordASheetIsWhatLiesOutsideItsBodiesAndASolidWhatLiesInItsCollection) {
  const shared_ptr<IVEKTopolBody> r = RealBox({0, 0, 0}, {4, 4, 4});
  const struct {
    const char* name;
    shared_ptr<IVEKBody> body;
    double measure;
    bool itself;  // the body is its own one piece, untouched
  } cases[] = {
      {"sheet apart", BottomSheet(RealBox({6, 6, 6}, {8, 8, 8})), 4.0, true},
      {"sheet inside", BottomSheet(RealBox({1, 1, 1}, {2, 2, 2})), 0.0, false},
      {"sheet half inside", BottomSheet(RealBox({3, 1, 1}, {5, 2, 2})), 1.0, false},
      {"solid inside", Wrap(RealBox({1, 1, 1}, {2, 2, 2})), 0.0, false},
      {"solid half inside", Wrap(RealBox({3, 1, 1}, {5, 2, 2})), 1.0, false},
  };
  for (const auto& item : cases) {
    ConvertedDatabase converted(kDomain);
    converted.AddRecord(0, {}, DomainWithout(r), {Wrap(r)});
    const vek_shared_array<shared_ptr<IVEKBody>> pieces = Pieces(*converted.db, item.body, 0);
    EXPECT_NEAR(item.measure, Measure(pieces), 1e-9) << item.name;
    EXPECT_EQ(item.itself, pieces.size() == 1 && pieces[0] == item.body) << item.name;
  }
}

// Computed pieces are saved with the database: the reopened file answers from its cache, its
// pieces loaded from the file, without a kernel Boolean.
TEST(BodyPiecesTest, AReopenedDatabaseAnswersFromTheSavedCache) {
  TwoGroupModel model;
  ASSERT_EQ(VEK_OK, model.run.Enumerate());
  CGeometryDB& db = *model.run.db;
  const shared_ptr<IVEKBody> sheet = BottomSheet(RealBox({-4, -4, -4}, {-2, -2, -2}));
  const std::vector<shared_ptr<IVEKBody>> bodies = {model.a, model.c, sheet, shared_ptr<IVEKBody>()};
  std::vector<double> measures;
  for (const shared_ptr<IVEKBody>& body : bodies)
    for (vek_long g = 0; g < 2; ++g) measures.push_back(Measure(Pieces(db, body, g)));
  TempPath file;
  ASSERT_EQ(VEK_OK, db.SaveToFile(file.c_str()));

  const shared_ptr<CGeometryDB> reopened = NewDatabase();
  bool done = false;
  ASSERT_EQ(VEK_OK, reopened->OpenDatabaseFile(file.c_str(), done));
  BooleanCounter booleans;
  std::size_t next = 0;
  for (const shared_ptr<IVEKBody>& body : bodies)
    for (vek_long g = 0; g < 2; ++g) {
      const vek_shared_array<shared_ptr<IVEKBody>> pieces = Pieces(*reopened, body, g);
      EXPECT_NEAR(measures[next++], Measure(pieces), 1e-9) << "body " << next / 2 << " at geometry " << g;
    }
  EXPECT_NEAR(4.0, measures[4], 1e-9) << "the sheet apart from the boxes is its own piece";
  EXPECT_EQ(0, booleans.count);
}

TEST(BodyPiecesTest, TheDomainPiecesAreTheBlockLessTheFirstRecordsBodies) {
  EnumerationFixture run;
  const auto a = run.AddPrimary(RealBox({0, 0, 0}, {10, 10, 10}));
  const auto b = run.AddPrimary(RealCylinder({5, 5, -5}, {0, 0, 1}, 2, 30));
  run.AddGroup(0, {a, b});
  const double box[6] = {-5, -5, -10, 20, 20, 30};
  std::copy(box, box + 6, run.box);
  ASSERT_EQ(VEK_OK, run.Enumerate());
  const double unionVolume = 1000.0 + kPi * 4.0 * 20.0;
  const double domainVolume = 25.0 * 25.0 * 40.0;
  EXPECT_NEAR(domainVolume - unionVolume, Measure(Pieces(*run.db, shared_ptr<IVEKBody>(), 0)), 1e-6 * domainVolume);
  EXPECT_EQ(1u, run.db->Parts().caches.bodyPieces.count(vek::DomainBodyId()));
}

// Once the pieces found so far hold the body's whole volume, later records give none, even where
// their collections overlap the body.
TEST(BodyPiecesTest, ABodyUsedUpByEarlierRecordsHasNoPiecesLater) {
  ConvertedDatabase converted(kDomain);
  CGeometryDB& db = *converted.db;
  const std::vector<shared_ptr<IVEKBody>> none;
  converted.AddRecord(0, {}, {Wrap(RealBox({-10, -10, -10}, {10, 10, 10}))}, none);
  converted.AddRecord(6, {}, {Wrap(RealBox({-20, -20, -20}, {20, 20, 20}))}, none);
  const shared_ptr<IVEKBody> inside = Wrap(RealBox({1, 1, 1}, {2, 2, 2}));
  const shared_ptr<IVEKBody> across = Wrap(RealBox({9, 1, 1}, {11, 2, 2}));

  EXPECT_NEAR(1.0, Measure(Pieces(db, inside, 0)), 1e-9);
  EXPECT_NEAR(1.0, Measure(Pieces(db, across, 0)), 1e-9);
  BooleanCounter booleans;
  EXPECT_EQ(0u, Pieces(db, inside, 1).size());
  EXPECT_EQ(0, booleans.count) << "the used-up body's later records were settled at once";
  EXPECT_NEAR(2.0, Measure(Pieces(db, across, 1)), 1e-9) << "half of it was left for record 1";
}

// `x` as the only primary body, in group 1. Record 0 is the domain less the box (0, 0, 0)-(4, 4, 4),
// record 1 of `kind` names group 1 and holds that box.
void AddRecordsOfOneGroup(ConvertedDatabase& converted, const shared_ptr<IVEKBody>& x, vek_long kind) {
  CGeometryDB& db = *converted.db;
  const shared_ptr<IVEKTopolBody> r = RealBox({0, 0, 0}, {4, 4, 4});
  db.SetPrimaryBodies(Array(std::vector<shared_ptr<IVEKBody>>{x}));
  vek_shared_array<vek_shared_array<GUID>> groups;
  groups.resize(2);
  groups[1] = Array(std::vector<GUID>{GuidOf(x)});
  db.SetBodyGroups(groups);
  converted.AddRecord(0, {}, DomainWithout(r), {Wrap(r)});
  converted.AddRecord(kind, {GuidOf(x)}, {}, {Wrap(r)});
}

// A kind-2 record keeps an empty collection: only a body it introduced has pieces there, by the
// fallback (the body inside the domain box). Another kind prepares the collection from the group.
TEST(BodyPiecesTest, AKindTwoRecordGivesPiecesOnlyToTheBodiesItIntroduced) {
  for (vek_long kind : {2, 1}) {
    ConvertedDatabase converted(kDomain);
    CGeometryDB& db = *converted.db;
    const shared_ptr<IVEKBody> x = Wrap(RealBox({5, 5, 5}, {7, 7, 7}));
    const shared_ptr<IVEKBody> stranger = Wrap(RealBox({4, 4, 4}, {9, 9, 9}));
    AddRecordsOfOneGroup(converted, x, kind);

    EXPECT_NEAR(8.0, Measure(Pieces(db, x, 1)), 1e-9) << "kind " << kind;
    EXPECT_EQ(kind == 2, db.Parts().records.All()[1]->collection.empty()) << "kind " << kind;
    EXPECT_NEAR(kind == 2 ? 0.0 : 8.0, Measure(Pieces(db, stranger, 1)), 1e-9) << "kind " << kind;
  }
}

// Record 2's region is its group less record 1's region, whichever record is asked for first: the
// pieces of a body then never count an overlap of two groups twice.
TEST(BodyPiecesTest, ARecordsRegionExcludesThePreviousRecordsWhicheverIsAskedFirst) {
  ConvertedDatabase converted(kDomain);
  CGeometryDB& db = *converted.db;
  const shared_ptr<IVEKTopolBody> r = RealBox({0, 0, 0}, {4, 4, 4});
  const shared_ptr<IVEKBody> g1 = Wrap(RealBox({0, 0, 0}, {2, 4, 4}));
  const shared_ptr<IVEKBody> g2 = Wrap(RealBox({1, 0, 0}, {3, 4, 4}));
  const std::vector<shared_ptr<IVEKBody>> elsewhere = {Wrap(RealBox({-8, -8, -8}, {-6, -6, -6}))};
  db.SetPrimaryBodies(Array(std::vector<shared_ptr<IVEKBody>>{g1, g2}));
  vek_shared_array<vek_shared_array<GUID>> groups;
  groups.resize(3);
  groups[1] = Array(std::vector<GUID>{GuidOf(g1)});
  groups[2] = Array(std::vector<GUID>{GuidOf(g2)});
  db.SetBodyGroups(groups);
  converted.AddRecord(0, {}, DomainWithout(r), {Wrap(r)});
  converted.AddRecord(1, {GuidOf(g1)}, {}, elsewhere);
  converted.AddRecord(1, {GuidOf(g2)}, {}, elsewhere);

  const shared_ptr<IVEKBody> y = Wrap(RealBox({0, 0, 0}, {4, 4, 4}));
  EXPECT_NEAR(16.0, Measure(Pieces(db, y, 2)), 1e-9);
  EXPECT_NEAR(32.0, Measure(Pieces(db, y, 1)), 1e-9);
  EXPECT_NEAR(0.0, Measure(Pieces(db, y, 0)), 1e-9);
}

TEST(BodyPiecesTest, ThePiecesArrayIsReplacedOnSuccessAndKeptOnError) {
  ConvertedDatabase converted(kDomain);
  CGeometryDB& db = *converted.db;
  const shared_ptr<IVEKBody> body = Wrap(RealUnitCube({1, 1, 1}));
  converted.AddRecord(0, {}, {Wrap(RealBox({-10, -10, -10}, {0, 0, 0}))}, {});
  const vek_shared_array<shared_ptr<IVEKBody>> stale = Array(std::vector<shared_ptr<IVEKBody>>{body});

  for (vek_long g : {-1, 2}) {
    vek_shared_array<shared_ptr<IVEKBody>> pieces = stale;
    EXPECT_EQ(VEK_INVALID_ARGUMENT, db.GetBodyPieces(body, g, pieces)) << "geometry " << g;
    EXPECT_EQ(1u, pieces.size());
  }
  for (vek_long g : {0, 1}) {
    vek_shared_array<shared_ptr<IVEKBody>> pieces = stale;
    EXPECT_EQ(VEK_OK, db.GetBodyPieces(body, g, pieces)) << "geometry " << g;
    EXPECT_EQ(0u, pieces.size()) << "no pieces at geometry " << g << ", and none left over from before";
  }
}

// Without a domain box no block can be made. Whatever needed it (the domain body, the fallback of
// a kind-2 record, the clipping of a group) gives the block's code and leaves the cache element
// and the collection empty; once the box is set, the same call computes the pieces.
TEST(BodyPiecesTest, WhatNeededAMissingDomainBlockIsComputedByALaterCall) {
  const shared_ptr<IVEKBody> x = Wrap(RealBox({5, 5, 5}, {7, 7, 7}));
  const struct {
    const char* name;
    shared_ptr<IVEKBody> body;
    vek_long kind;
    double measure;
  } cases[] = {{"domain", shared_ptr<IVEKBody>(), 2, 8000.0 - 64.0}, {"kind 2", x, 2, 8.0}, {"group", x, 1, 8.0}};
  for (const auto& item : cases) {
    ConvertedDatabase converted({0, 0, 0, 0, 0, 0});
    CGeometryDB& db = *converted.db;
    AddRecordsOfOneGroup(converted, x, item.kind);
    const vek_long g = item.body ? 1 : 0;

    vek_shared_array<shared_ptr<IVEKBody>> pieces;
    EXPECT_EQ(VEK_NOT_AVAILABLE, db.GetBodyPieces(item.body, g, pieces)) << item.name;
    GUID key = vek::DomainBodyId();
    if (item.body) key = GuidOf(item.body);
    EXPECT_FALSE(db.Parts().caches.bodyPieces.at(key)[static_cast<std::size_t>(g)]) << item.name;
    EXPECT_TRUE(db.Parts().records.All()[1]->collection.empty()) << item.name;

    db.SetBox(kDomain.data());
    EXPECT_EQ(VEK_OK, db.GetBodyPieces(item.body, g, pieces)) << item.name;
    EXPECT_NEAR(item.measure, Measure(pieces), 1e-6) << item.name;
  }
}

// A deferred body whose bytes are gone has no kernel body: its pieces are unknown, not none. The
// call gives the code, leaves the array alone and caches nothing that later records would trust.
TEST(BodyPiecesTest, ABodyWhoseKernelBodyCannotBeReadGivesItsCodeAndCachesNothing) {
  std::ostringstream record;
  ASSERT_EQ(VEK_OK, boost::static_pointer_cast<CBody>(Wrap(RealBox({1, 1, 1}, {2, 2, 2})))->Save(record));
  const boost::shared_ptr<std::stringstream> source = boost::make_shared<std::stringstream>(record.str());
  const shared_ptr<IVEKBody> body = CBody::Restore(source, true);
  ASSERT_TRUE(IsDeferred(body));
  source->str(std::string());  // the bytes it would load are gone

  ConvertedDatabase converted(kDomain);
  const shared_ptr<IVEKTopolBody> r = RealBox({0, 0, 0}, {4, 4, 4});
  converted.AddRecord(0, {}, DomainWithout(r), {Wrap(r)});
  converted.AddRecord(6, {}, {Wrap(RealBox({5, 5, 5}, {8, 8, 8}))}, {});
  CGeometryDB& db = *converted.db;
  for (vek_long g : {0, 1}) {
    vek_shared_array<shared_ptr<IVEKBody>> pieces = Array(std::vector<shared_ptr<IVEKBody>>{body});
    EXPECT_EQ(VEK_NOT_AVAILABLE, db.GetBodyPieces(body, g, pieces)) << "geometry " << g;
    EXPECT_EQ(1u, pieces.size()) << "geometry " << g;
  }
  for (const shared_ptr<CBodyList>& element : db.Parts().caches.bodyPieces.at(GuidOf(body))) EXPECT_FALSE(element);
}

// A group that the kernel cannot clip to the domain box stays the record's region unclipped: the
// bodies that overlap it get their pieces there, instead of none for good.
TEST(BodyPiecesTest, AGroupTheKernelCannotClipIsTheRegionUnclipped) {
  const shared_ptr<FakeBody> member = MakeFakeBody(1);
  member->boolean = [](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long&,
                       vek_shared_array<shared_ptr<IVEKTopolBody>>&) { throw std::runtime_error("kernel failure"); };
  const shared_ptr<FakeBody> target = MakeFakeBody(1);
  target->boolean = [](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long& error,
                       vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
    const shared_ptr<FakeBody> piece = MakeFakeBody(1);
    piece->volume = 0.5;
    results.resize(1);
    results[0] = piece;
    error = 0;
  };
  const shared_ptr<IVEKBody> group = Wrap(member);
  const shared_ptr<IVEKBody> body = Wrap(target);
  ConvertedDatabase converted(kDomain);
  CGeometryDB& db = *converted.db;
  db.SetPrimaryBodies(Array(std::vector<shared_ptr<IVEKBody>>{group}));
  vek_shared_array<vek_shared_array<GUID>> groups;
  groups.resize(2);
  groups[1] = Array(std::vector<GUID>{GuidOf(group)});
  db.SetBodyGroups(groups);
  converted.AddRecord(0, {}, {}, {});
  converted.AddRecord(1, {GuidOf(group)}, {}, {});

  const vek_shared_array<shared_ptr<IVEKBody>> pieces = Pieces(db, body, 1);
  ASSERT_EQ(1u, db.Parts().records.All()[1]->collection.size());
  EXPECT_EQ(GuidOf(group), GuidOf(db.Parts().records.All()[1]->collection.front()));
  EXPECT_NEAR(0.5, Measure(pieces), 1e-12);
}

// A kernel Boolean that throws, or that crashed and reports so, is a failed Boolean and the host
// goes on. A solid's failed common part falls back to its part inside the domain box; a sheet's
// failed subtraction at the first record to its common part with the record's collection.
TEST(BodyPiecesTest, AFailedBooleanFallsBackToTheBodyInsideTheDomain) {
  for (const int kind : {int(eVEKBodySolid), int(eVEKBodySheet)})
    for (const bool throws : {true, false}) {
      ScopedFakeKernel kernel;
      // Across the domain's side: only its common part with the domain block is its part in the domain
      // (a body inside the domain box is that part itself, without a Boolean).
      const double across[6] = {0, 0, 0, 15, 1, 1};
      const shared_ptr<FakeBody> target = MakeFakeBody(1, across);
      target->volume = 5.0;
      target->kind = kind;
      auto calls = std::make_shared<int>(0);
      target->boolean = [calls, throws](vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long& error,
                                        vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
        if (++*calls == 1) {
          if (throws) throw std::runtime_error("kernel failure");
          error = 3;  // what the kernel reports for a crash inside its algorithm
          return;
        }
        const shared_ptr<FakeBody> piece = MakeFakeBody(1);
        piece->volume = 5.0;
        results.resize(1);
        results[0] = piece;
        error = 0;
      };
      ConvertedDatabase converted(kDomain);
      converted.AddRecord(0, {}, {Wrap(MakeFakeBody(1))}, {});
      const shared_ptr<IVEKBody> body = Wrap(target);
      const bool solid = kind == eVEKBodySolid;

      const vek_shared_array<shared_ptr<IVEKBody>> pieces = Pieces(*converted.db, body, 0);
      EXPECT_EQ(2, *calls) << (solid ? "the common part, then the body with the domain block"
                                     : "the subtraction, then the common part with the collection");
      ASSERT_EQ(1u, pieces.size());
      EXPECT_NEAR(5.0, Measure(pieces), 1e-12);
      EXPECT_EQ(solid ? 1 : 0, kernel.services->factory->blocksCreated);
    }
}

}  // namespace
}  // namespace vek_test
