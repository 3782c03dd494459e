// The stored enumeration input and the helpers around it.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/database/database_fixtures.h"

namespace {

using namespace vek_test;

TEST(EnumerationInputTest, InputIsStoredWholeWithGroupsAsSets) {
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  const shared_ptr<IVEKBody> a = VEK_Geometry::Instance(MakeFakeBody(1), Id(1));
  EnumerationInput input;
  input.primaryBodies = Array<shared_ptr<IVEKBody>>({a});
  // The same body twice: the query bodies are a plain list, so both entries are kept, unlike the
  // repeated id in the group below.
  input.queryBodies = Array<shared_ptr<IVEKBody>>({a, a});
  GroupInput group;
  // Out of order and with Id(2) twice, so the set that is stored must shrink to two ids.
  group.bodyIds = Array<GUID>({Id(2), Id(1), Id(2)});
  group.kind = 3;
  group.id = Id(7);
  input.groups = Array<GroupInput>({group});
  input.flaggedBodyIds = Array<GUID>({Id(9)});
  const double box[6] = {0, 0, 0, 1, 2, 3};
  EXPECT_EQ(db->SetEnumerationInput(input, box), VEK_OK);
  // A reference into the database and not a copy, so it shows the stored input as it stands at
  // each check.
  const StoredEnumerationInput& stored = db->Parts().nextInput;
  EXPECT_EQ(stored.primaryBodies.size(), 1u);
  EXPECT_EQ(stored.queryBodies.size(), 2u);
  ASSERT_EQ(stored.groups.size(), 1u);
  EXPECT_EQ(stored.groups[0].bodyIds, (set_guid{Id(1), Id(2)}));
  EXPECT_EQ(stored.groups[0].kind, 3);
  EXPECT_EQ(stored.box.MinMax(), (std::array<double, 6>{{0, 0, 0, 1, 2, 3}}));
  EXPECT_EQ(stored.flaggedBodyIds.size(), 1u);
  // Nothing else changes until an enumeration runs.
  EXPECT_TRUE(db->Parts().model.primaryBodies.empty());
  EXPECT_TRUE(db->Parts().model.flaggedBodyIds.empty());

  // A new input replaces the stored one completely; nothing of the first is merged into it.
  EXPECT_EQ(db->SetEnumerationInput(EnumerationInput(), box), VEK_OK);
  EXPECT_TRUE(db->Parts().nextInput.groups.empty());
  EXPECT_TRUE(db->Parts().nextInput.primaryBodies.empty());
}

// A domain box the enumeration cannot clip to is refused, by the input and by every enumeration
// until a usable one is given; a flat box is usable.
TEST(EnumerationInputTest, ANonFiniteOrInvertedDomainIsRefused) {
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // The first row has NaN or an infinity in one bound each. The second has a minimum above its
  // maximum on a single axis: x with 2 > 1, z with 5 > 1 and y with 3 > 1.
  const double bad[][6] = {{nan, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, inf}, {-inf, 0, 0, 1, 1, 1},
                           {2, 0, 0, 1, 1, 1},   {0, 0, 5, 1, 1, 1},   {0, 3, 0, 1, 1, 1}};
  for (const auto& box : bad) {
    EXPECT_EQ(VEK_INVALID_ARGUMENT, db->SetEnumerationInput(EnumerationInput(), box)) << box[0] << " " << box[5];
    // The refused box is remembered: enumerating right after it must fail too, instead of running
    // with an earlier domain or a default one.
    EXPECT_EQ(VEK_INVALID_ARGUMENT,
              db->DoEnumGeometries(nullptr, VEKProgressCallback(), VEKMessageCallback(), nullptr));
  }
  // The box has no extent in x. Equal bounds are allowed, so the check has to refuse only a
  // minimum greater than its maximum.
  const double flat[6] = {0, 0, 0, 0, 2, 3};
  EXPECT_EQ(VEK_OK, db->SetEnumerationInput(EnumerationInput(), flat));
  // The usable box lifts the refusal left by the last bad one, and an enumeration without bodies
  // succeeds.
  EXPECT_EQ(VEK_OK, db->DoEnumGeometries(nullptr, VEKProgressCallback(), VEKMessageCallback(), nullptr));
}

TEST(EnumerationInputTest, HelpersAnswerFromTheRecordsAndFlags) {
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  // Two unit cubes with a gap of one unit between them in x.
  const double lo[6] = {0, 0, 0, 1, 1, 1};
  const double hi[6] = {2, 0, 0, 3, 1, 1};
  const shared_ptr<IVEKBody> a = VEK_Geometry::Instance(MakeFakeBody(1, lo), Id(1));
  const shared_ptr<IVEKBody> b = VEK_Geometry::Instance(MakeFakeBody(1, hi), Id(2));
  db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({a, b}));
  // The size is the diagonal of the box around the unflagged primary bodies. Both cubes together
  // span 3 × 1 × 1, which gives the root of 9 + 1 + 1 = 11.
  EXPECT_NEAR(db->Parts().model.ModelSize(), std::sqrt(11.0), 1e-12);
  db->AddFlaggedBodyIds(Array<GUID>({Id(2)}));
  // With body 2 flagged only the first cube counts, so the diagonal is the root of 1 + 1 + 1 = 3.
  EXPECT_NEAR(db->Parts().model.ModelSize(), std::sqrt(3.0), 1e-12);
  EXPECT_FALSE(db->Parts().model.IsUnflagged(b));
  EXPECT_EQ(db->Parts().model.UnflaggedPrimaryBodies(), CBodyList({a}));
  // Adds to the flagged ids already there. If it replaced them, body 2 would count again and the
  // size would not be 0.
  db->AddFlaggedBodyIds(Array<GUID>({Id(1)}));
  EXPECT_EQ(db->Parts().model.ModelSize(), 0.0);

  for (int g = 0; g < 4; ++g) {
    // Records 0 and 1 name no body, while records 2 and 3 both name Id(5), so the lookup below
    // must return the first match, 2, and not the last.
    const vek_shared_array<GUID> ids = g >= 2 ? Array<GUID>({Id(5)}) : vek_shared_array<GUID>();
    db->AddGeometry(ids, vek_shared_array<shared_ptr<IVEKBody>>(), vek_shared_array<shared_ptr<IVEKBody>>(), 0, Id(0),
                    0, 0, vek_shared_array<vek_long>());
  }
  EXPECT_EQ(db->Parts().records.IndexOfBody(Id(5)), 2);
  EXPECT_EQ(db->Parts().records.IndexOfBody(Id(6)), -1);
}

}  // namespace
