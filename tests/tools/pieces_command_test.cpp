// vekgeom pieces on a database that vekgeom enumerate wrote from a model written by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "frontend/model_bodies.h"
#include "tests/support/odd_solids.h"
#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "tools/enumeration_run.h"
#include "tools/record_summary.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Checks how the bodies and the domain are split into pieces over the records of an enumeration,
// judged by the command's JSON, plain text, stderr and exit code. The fixture saves a model and
// has a first vekgeom run turn it into a database before each test, then removes both files. The
// last test makes its database in process instead and hands the saved file to the same command.
// Test and program share files only, so a database must be saved before the command is run on it.
const double kPi = 3.14159265358979323846;

// Two overlapping boxes in a kind-0 group and a cylinder apart from them in a kind-1 group,
// enumerated in the domain (-5, -5, -5) - (15, 5, 5).
class PiecesCommandTest : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test's body but still run TearDown, so files already
  // written are removed.
  void SetUp() override {
    std::string error;
    ASSERT_EQ(VEK_OK, VEK_System::SaveModel(model_,
                                            {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({1, 1, 1}, {3, 3, 3}),
                                             RealCylinder({10, 0, 0}, {0, 0, 1}, 1, 2)},
                                            error))
        << error;
    const std::string groups =
        WriteFile("pieces_groups.json", R"([{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [2]}])");
    const Outcome enumerated =
        RunVekgeom("enumerate " + model_ + " --groups " + groups + " --domain=-5,-5,-5,15,5,5 --out " + db_);
    // Only the database is needed from here on. Removing the groups file before the assertion
    // keeps a failed enumeration from leaving it behind.
    std::remove(groups.c_str());
    ASSERT_EQ(0, enumerated.exitCode) << enumerated.err;
  }
  void TearDown() override {
    std::remove(model_.c_str());
    std::remove(db_.c_str());
  }

  const std::string model_ = TempPath("pieces_model.step");
  const std::string db_ = TempPath("pieces_model.vekdb");
};

TEST_F(PiecesCommandTest, EveryBodyIsCoveredByItsPiecesInTheRecordOfItsGroup) {
  const Outcome outcome = RunVekgeom("pieces --json " + db_);
  ASSERT_EQ(0, outcome.exitCode) << outcome.err;
  const nlohmann::json out = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(2, out["records"]);
  ASSERT_EQ(3u, out["bodies"].size());
  // One row per body, one column per record. Each box holds 2 * 2 * 2 = 8 in full, although the
  // two overlap, and the cylinder pi * 1 * 1 * 2.
  const double volumes[3][2] = {{8.0, 0.0}, {8.0, 0.0}, {0.0, 2.0 * kPi}};
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json& body = out["bodies"][i];
    EXPECT_EQ(static_cast<int>(i), body["body"]);
    EXPECT_TRUE(body["covered"].get<bool>()) << "body " << i;
    for (std::size_t g = 0; g < 2; ++g)
      EXPECT_NEAR(volumes[i][g], body["records"][g]["volume"].get<double>(), 1e-6) << "body " << i << " record " << g;
  }
  const nlohmann::json& domain = out["domainPieces"];
  // The domain measures 20 x 10 x 10.
  EXPECT_NEAR(2000.0, domain["volume"].get<double>(), 1e-9);
  // The boxes share the cube from (1, 1, 1) to (2, 2, 2), so together they fill 8 + 8 - 1 = 15 and
  // leave 1985.
  EXPECT_NEAR(2000.0 - 15.0, domain["records"][0]["volume"].get<double>(), 1e-6);
  EXPECT_FALSE(domain["covered"].get<bool>()) << "the boxes' part of the domain lies in no record";
}

TEST_F(PiecesCommandTest, OneBodyInWords) {
  const Outcome outcome = RunVekgeom("pieces " + db_ + " --body 2");
  ASSERT_EQ(0, outcome.exitCode) << outcome.err;
  EXPECT_NE(std::string::npos, outcome.out.find("3 primary bodies, 2 records")) << outcome.out;
  EXPECT_NE(std::string::npos, outcome.out.find("\n  2 ")) << outcome.out;
  // The row of body 0 must be absent although the heading still counts all three bodies: --body
  // limits the rows, not the totals.
  EXPECT_EQ(std::string::npos, outcome.out.find("\n  0 ")) << outcome.out;
  EXPECT_NE(std::string::npos, outcome.out.find("pieces cover the body")) << outcome.out;
  EXPECT_NE(std::string::npos, outcome.out.find("\n  domain")) << outcome.out;
}

TEST_F(PiecesCommandTest, BadInputGivesOneLineAndStatusOne) {
  const std::string damaged = WriteFile("damaged.vekdb", "not a database");
  // The three cases are an absent file, a file of plain text and a readable model that is no
  // database.
  const std::string cases[] = {TempPath("missing.vekdb"), damaged, model_};
  for (const std::string& arguments : cases) {
    const Outcome outcome = RunVekgeom("pieces " + arguments);
    EXPECT_EQ(1, outcome.exitCode) << arguments;
    EXPECT_EQ(0u, outcome.err.find("vekgeom: ")) << arguments << ": " << outcome.err;
    // The first newline must be the last character, which rules out a second line. With empty
    // output both sides would be npos and agree, so the prefix check above is the one that catches
    // silence.
    EXPECT_EQ(outcome.err.size() - 1, outcome.err.find('\n')) << arguments << ": " << outcome.err;
  }
  std::remove(damaged.c_str());
}

// A solid whose shells cross makes the domain's remainder a Boolean that the kernel gets wrong: the
// record and the pieces made of it are marked, and fail the run unless allowed. (The model readers
// refuse such a solid, so the database is made here.)
TEST(SuspectResultsTest, AreMarkedAndFailTheRunUnlessAllowed) {
  const std::string db = TempPath("suspect_model.vekdb");
  // The corner pairs overlap from (4, 4, 4) to (6, 6, 6). The second body is an ordinary box well
  // apart from them, there to show how far the mark spreads.
  const vekgeom::ModelBodies model = vekgeom::WrapWithContentGuids(
      {MakeCrossingShells({2, 2, 2}, {6, 6, 6}, {4, 4, 4}, {8, 8, 8}), RealBox({20, 0, 0}, {22, 2, 2})});
  vekgeom::EnumerationRun run(false);
  std::string error;
  ASSERT_TRUE(run.Enumerate(model, vekgeom::DefaultGroups(model), vekgeom::DefaultDomain(model), error)) << error;
  ASSERT_TRUE(run.Save(db, error)) << error;
  // The mark is checked on the records in memory first; the runs below then show that it is also
  // found through the saved file.
  const std::vector<vekgeom::RecordSummary> records = vekgeom::SummariseRecords(*run.db);
  ASSERT_EQ(1u, records.size());
  EXPECT_TRUE(records[0].suspect);
  EXPECT_EQ("record 0", vekgeom::SuspectRecords(records));
  EXPECT_TRUE(vekgeom::RecordsToJson(records)[0]["suspect"].get<bool>());

  const Outcome pieces = RunVekgeom("pieces --json " + db);
  EXPECT_EQ(1, pieces.exitCode) << pieces.err;
  EXPECT_NE(std::string::npos, pieces.err.find("--allow-suspect")) << pieces.err;
  // The failing run must still print complete JSON on stdout, or parsing throws here.
  const nlohmann::json out = nlohmann::json::parse(pieces.out);
  EXPECT_TRUE(out["domainPieces"]["suspect"].get<bool>());
  EXPECT_TRUE(out["domainPieces"]["records"][0]["suspect"].get<bool>());
  EXPECT_TRUE(out["bodies"][1]["suspect"].get<bool>()) << "its pieces come from the doubtful record too";
  // The option changes the exit code only: the text must still carry the mark.
  const Outcome allowed = RunVekgeom("pieces " + db + " --allow-suspect");
  EXPECT_EQ(0, allowed.exitCode) << allowed.err;
  EXPECT_NE(std::string::npos, allowed.out.find("suspect")) << allowed.out;
  std::remove(db.c_str());
}

}  // namespace
