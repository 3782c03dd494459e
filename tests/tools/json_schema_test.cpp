// Every command's --json document against its schema in docs/schema, checked with python3-jsonschema.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// What the checker says about `document` against docs/schema/COMMAND.schema.json; empty when it conforms.
std::string SchemaErrors(const std::string& command, const std::string& document) {
  const std::string path = WriteFile("schema_document.json", document);
  const std::string report = TempPath("schema_report.txt");
  // Standard output goes to the report first and standard error then follows it; in the other
  // order the checker's error text would miss the report. The call goes through a shell and
  // returns when the checker has ended, so both files can be read and removed below.
  const std::string call = "python3 " + std::string(VEK_SCHEMA_CHECKER) + " " + VEK_SCHEMA_DIR + "/" + command +
                           ".schema.json " + path + " >" + report + " 2>&1";
  const int status = std::system(call.c_str());
  // The status is appended so that a checker that fails without printing still gives a non-empty
  // result: an empty report with status 256 yields "(status 256)", not the empty string that means
  // success.
  std::string errors = status == 0 ? std::string() : ReadAll(report) + "(status " + std::to_string(status) + ")";
  std::remove(path.c_str());
  std::remove(report.c_str());
  return errors;
}

// Runs a table of command lines in order, checks each document, then compares the commands that
// ran with the schema files on disk. A new command needs a row, a schema file and a higher count
// at the end.
TEST(JsonSchemaTest, EveryCommandsJsonFollowsItsSchema) {
  const std::string model = TempPath("schema_model.brep");
  std::string error;
  // The groups file and the --records and --body options below refer to these bodies by index, so
  // their order matters: two overlapping boxes, 0 and 1, then the cylinder, 2.
  ASSERT_EQ(VEK_System::SaveModel(model,
                                  {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({1, 1, 1}, {3, 3, 3}),
                                   RealCylinder({10, 0, 0}, {0, 0, 1}, 1, 2)},
                                  error),
            VEK_OK)
      << error;
  // A STEP model that lost a part (a point of its first solid), which inspect --partial lists.
  const std::string step = TempPath("schema_model.step");
  ASSERT_EQ(VEK_System::SaveModel(step, {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({5, 0, 0}, {6, 1, 1})}, error), VEK_OK)
      << error;
  // The match runs from the newline before the entity to its semicolon; the newline after it
  // stays, so the neighbouring lines remain separate.
  const std::string damaged =
      WriteFile("schema_damaged.step", std::regex_replace(ReadAll(step), std::regex("\n#\\d+ = VERTEX_POINT\\([^;]*;"),
                                                          "", std::regex_constants::format_first_only));
  const std::string groups =
      WriteFile("schema_groups.json", R"([{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [2]}])");
  const std::string db = TempPath("schema.vekdb"), demo = TempPath("schema_demo.vekdb");
  const std::string mesh = TempPath("schema.glb"), stl = TempPath("schema.stl"), picture = TempPath("schema.png");
  const std::string halves = TempPath("schema_a.brep") + " " + TempPath("schema_b.brep");
  // A batch of the model: a row of each command's figures.
  const std::string manifest =
      WriteFile("schema_batch.json", "[\"" + model + "\", {\"model\": \"" + model +
                                         "\", \"name\": \"mesh\", \"command\": \"tessellate\"}, "
                                         "{\"model\": \"" +
                                         db + "\", \"command\": \"pieces\"}]");
  const std::string batch = TempPath("schema_batch");
  struct Case {
    std::string command;
    std::string arguments;
  };
  // Order matters: the first row creates the database that --update, info, pieces, export, render
  // and the batch manifest read, and the last row collects the folder filled by the row before it.
  const Case cases[] = {
      {"enumerate", model + " --groups " + groups + " --out " + db},
      {"enumerate", model + " --groups " + groups + " --update " + db + " --verbose"},
      {"demo", "--out " + demo},
      {"info", db},
      {"pieces", db},
      {"export", db + " --links --out " + mesh},
      {"render", db + " --legend --out " + picture},
      {"render", model + " --records 0,2 --out " + picture},
      {"inspect", model + " --faces"},
      {"inspect", model},
      {"inspect", damaged + " --partial"},
      {"tessellate", model + " --out " + stl},
      {"tessellate", model + " --fine"},
      {"split", model + " --body 0 --direction 0,0,1 --out " + halves},
      {"batch", manifest + " --out " + batch},
      {"batch", "--collect " + batch},
  };
  std::set<std::string> covered;
  for (const Case& c : cases) {
    const Outcome outcome = RunVekgeom(c.command + " --json " + c.arguments);
    // A failed command ends the test, since later rows read files that earlier ones wrote; a
    // schema mismatch is recorded and the loop goes on.
    ASSERT_EQ(outcome.exitCode, 0) << c.command << " " << c.arguments << ": " << outcome.err;
    EXPECT_EQ(SchemaErrors(c.command, outcome.out), "") << c.command << " " << c.arguments << ":\n" << outcome.out;
    // A missing "format" gives the default 0 and fails the comparison instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(outcome.out).value("format", 0), 1) << c.command;
    covered.insert(c.command);
  }
  // A schema for every command, and a command for every schema.
  std::set<std::string> schemas;
  for (const auto& entry : std::filesystem::directory_iterator(VEK_SCHEMA_DIR))
    schemas.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (const std::string& command : covered) expected.insert(command + ".schema.json");
  EXPECT_EQ(schemas, expected);
  // The 16 rows hold 10 distinct commands. The fixed count notices a command dropped together with
  // its schema, which the set comparison would let pass.
  EXPECT_EQ(covered.size(), 10u);
  for (const std::string& path : {model, step, damaged, groups, db, demo, mesh, stl, picture, TempPath("schema_a.brep"),
                                  TempPath("schema_b.brep"), manifest})
    std::remove(path.c_str());
  std::filesystem::remove_all(batch);
}

}  // namespace
