// vekgeom enumerate as a user runs it: a model written by the test, groups from a file, updates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Used for the cylinder's volume, pi * 1 * 1 * 2 for a radius of 1 and a height of 2.
const double kPi = 3.14159265358979323846;

// Two overlapping boxes and a cylinder apart from them, at `cylinderX`.
std::string WriteModel(const std::string& name, double cylinderX) {
  const std::string path = TempPath(name);
  std::string error;
  // The order of the bodies gives their indices: the boxes are 0 and 1, the cylinder is 2, and the
  // groups files below refer to them so. The check is an EXPECT because an ASSERT cannot be used
  // in a function that returns a value, so the path is returned even when the save failed.
  EXPECT_EQ(VEK_OK, VEK_System::SaveModel(path,
                                          {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({1, 1, 1}, {3, 3, 3}),
                                           RealCylinder({cylinderX, 0, 0}, {0, 0, 1}, 1, 2)},
                                          error))
      << error;
  return path;
}

// Runs the command with --json and parses its standard output. A failed run is recorded with its
// error text and gives a null value, so the parser is not handed the output of a failed run.
nlohmann::json Enumerate(const std::string& arguments) {
  const Outcome outcome = RunVekgeom("enumerate --json " + arguments);
  EXPECT_EQ(0, outcome.exitCode) << outcome.err;
  return outcome.exitCode == 0 ? nlohmann::json::parse(outcome.out) : nlohmann::json();
}

// Turns a JSON list of record indices into a vector, so that a mismatch prints both lists; a value
// that is no list makes get throw.
std::vector<int> Indices(const nlohmann::json& list) { return list.get<std::vector<int>>(); }

// Without --groups the three bodies become a single record of kind 0. The same database then
// serves two updates, first with the same model and then with a moved cylinder, so the runs must
// stay in this order.
TEST(EnumerateCommandTest, TheInputFacesCoverTheRecordAndAnUnchangedModelIsReused) {
  const std::string model = WriteModel("model.step", 10.0);
  const std::string db = TempPath("model.vekdb");
  const nlohmann::json first = Enumerate(model + " --out " + db);
  ASSERT_EQ(1u, first["records"].size());
  const nlohmann::json& record = first["records"][0];
  EXPECT_EQ(0, record["kind"]);
  // Two, although three bodies went in: the overlapping boxes count as one and the cylinder apart
  // from them as the other.
  EXPECT_EQ(2u, record["bodies"]);
  // Each box has a volume of 8 and they share the unit cube from (1,1,1) to (2,2,2), so the boxes
  // give 8 + 8 - 1 = 15, and the cylinder adds 2 pi.
  EXPECT_NEAR(15.0 + 2.0 * kPi, record["volume"].get<double>(), 1e-6);
  // The tolerance is relative, a thousandth of the face area: an area of 60 would allow a
  // difference of 0.06.
  EXPECT_NEAR(record["faceArea"].get<double>(), record["coveredArea"].get<double>(),
              1e-3 * record["faceArea"].get<double>());
  EXPECT_EQ(db, first["file"]);
  EXPECT_TRUE(first["seconds"].contains("faceData"));

  // The record of the first run is taken from `db`. There is just one record, so the reused list
  // is exactly [0] and nothing is left to rebuild.
  const nlohmann::json again = Enumerate(model + " --update " + db);
  EXPECT_EQ(std::vector<int>{0}, Indices(again["reused"]));
  EXPECT_TRUE(again["rebuilt"].empty());

  // A moved solid changes the model's bodies: every record is built anew.
  const std::string moved = WriteModel("moved.step", 12.0);
  const nlohmann::json changed = Enumerate(moved + " --update " + db);
  EXPECT_TRUE(changed["reused"].empty());
  EXPECT_EQ(std::vector<int>{0}, Indices(changed["rebuilt"]));
  for (const std::string& file : {model, moved, db}) std::remove(file.c_str());
}

// Every key of a JSON document, at any depth.
void CollectKeys(const nlohmann::json& value, std::vector<std::string>& keys) {
  // Iterating over an object directly gives its values without their names, so the keys are taken
  // through items() first.
  if (value.is_object())
    for (const auto& item : value.items()) keys.push_back(item.key());
  // Objects and arrays are both structured, so this also reaches objects inside lists; plain
  // values end the recursion.
  if (value.is_structured())
    for (const nlohmann::json& child : value) CollectKeys(child, keys);
}

// Runs each command with and without --verbose. Standard output must parse as one JSON document in
// all four runs, so the messages that --verbose adds have to lie inside the document and not
// around it.
TEST(EnumerateCommandTest, JsonHasOneWordKeysAndTheLibrarysMessagesOnlyWithVerbose) {
  const std::string model = WriteModel("json_keys.step", 10.0);
  const std::string db = TempPath("json_keys.vekdb");
  // "demo" is spelled as a std::string because both elements of the braced list must have the same
  // type for the loop to deduce it.
  for (const std::string& command : {"enumerate " + model + " --out " + db, std::string("demo")}) {
    for (const bool verbose : {false, true}) {
      const Outcome outcome = RunVekgeom(command + " --json" + (verbose ? " --verbose" : ""));
      ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
      const nlohmann::json document = nlohmann::json::parse(outcome.out);
      std::vector<std::string> keys;
      CollectKeys(document, keys);
      for (const std::string& key : keys) EXPECT_EQ(key.find(' '), std::string::npos) << command << ": " << key;
      const bool internal = outcome.out.find("InitGeometry") != std::string::npos;
      // Of the four runs only enumerate with --verbose may show the marker: demo must not show it
      // even when verbose.
      EXPECT_EQ(internal, verbose && command != "demo") << command << (verbose ? " --verbose" : "");
    }
  }
  for (const std::string& file : {model, db}) std::remove(file.c_str());
}

// The numbers after `before` and before `after` in a text, such as "104 faces with 4496 triangles".
long long NumberBetween(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  // A missing `before` hands its npos on to `end`, so the single test below covers both phrases.
  // `after` is sought only behind `before`, as it may also occur earlier in the text.
  const std::size_t end = start == std::string::npos ? start : text.find(after, start + before.size());
  // No count is negative, so a missing phrase fails the comparison in the caller.
  if (end == std::string::npos) return -1;
  // In "104 faces with 4496 triangles", "faces with " starts at 4 and is 11 long, and " triangles"
  // starts at 19, so 19 - 4 - 11 = 4 characters are read from 15 on: 4496.
  return std::stoll(text.substr(start + before.size(), end - start - before.size()));
}

// Compares three sources for each command: the sums over the JSON records, the JSON totals, and
// the table and totals line of a second run without --json. The counts must therefore also be the
// same from run to run.
TEST(EnumerateCommandTest, TriangleCountsOfRecordFacesAndOverlapPiecesAddUpApart) {
  const std::string model = WriteModel("triangle_counts.step", 10.0);
  const std::string db = TempPath("triangle_counts.vekdb");
  const std::string groups =
      WriteFile("triangle_counts.json", R"([{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [2]}])");
  const std::string enumerate = "enumerate " + model + " --groups " + groups + " --out " + db;
  for (const std::string& command : {enumerate, std::string("demo")}) {
    const Outcome json = RunVekgeom(command + " --json");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    long long recordTriangles = 0, overlapTriangles = 0;
    for (const nlohmann::json& record : document["records"]) {
      recordTriangles += record["triangles"].get<long long>();
      overlapTriangles += record["overlapTriangles"].get<long long>();
    }
    // Sums of zero would let the comparisons below agree without showing anything, so both must be
    // positive.
    ASSERT_GT(recordTriangles, 0);
    ASSERT_GT(overlapTriangles, 0);
    // demo has its totals at the top level of the document, enumerate under "totals".
    const nlohmann::json& totals = command == "demo" ? document : document["totals"];
    EXPECT_EQ(totals["triangles"], recordTriangles) << command;
    EXPECT_EQ(totals["overlapTriangles"], overlapTriangles) << command;

    // The text's table rows add up to its totals line.
    const Outcome text = RunVekgeom(command);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    long long rows[2] = {0, 0};
    // Finds the table's heading by its "  record " column and starts at the line after it.
    std::istringstream lines(text.out.substr(text.out.find("\n", text.out.find("  record ")) + 1));
    // The table ends at the first empty line, so what follows it is not read as a row.
    for (std::string line; std::getline(lines, line) && !line.empty();) {
      std::istringstream cells(line);
      std::vector<std::string> cell{std::istream_iterator<std::string>(cells), {}};
      // The cells up to index 7 are read below, so a shorter row has to end the test here.
      ASSERT_GE(cell.size(), 8u) << line;
      // Split at blanks, a row has the triangles of the record's faces in cell 5 and those of its
      // overlap pieces in cell 7.
      rows[0] += std::stoll(cell[5]);
      rows[1] += std::stoll(cell[7]);
    }
    EXPECT_EQ(rows[0], recordTriangles) << text.out;
    EXPECT_EQ(rows[1], overlapTriangles) << text.out;
    EXPECT_EQ(NumberBetween(text.out, "faces with ", " triangles"), recordTriangles) << text.out;
    EXPECT_EQ(NumberBetween(text.out, "overlap pieces with ", " triangles"), overlapTriangles) << text.out;
  }
  for (const std::string& file : {model, db, groups}) std::remove(file.c_str());
}

// The second record is built on the first: its group names only the cylinder, yet its volume is
// that of the boxes. A changed group therefore affects its own record and those after it, while
// the ones before it can be reused.
TEST(EnumerateCommandTest, GroupsFromAFileRebuildFromTheFirstChangedGroup) {
  const std::string model = WriteModel("grouped.step", 10.0);
  const std::string db = TempPath("grouped.vekdb");
  const std::string groups = WriteFile("groups.json", R"([{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [2]}])");
  const nlohmann::json first = Enumerate(model + " --groups " + groups + " --out " + db);
  ASSERT_EQ(2u, first["records"].size());
  EXPECT_EQ(1, first["records"][1]["kind"]);
  EXPECT_NEAR(15.0, first["records"][1]["volume"].get<double>(), 1e-6) << "the boxes, without the cylinder";

  // Overwrites the file that `groups` names. Group 0 stays as it was and group 1 goes from [2] to
  // [1, 2], so record 0 is reused and record 1 rebuilt.
  WriteFile("groups.json", R"([{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [1, 2]}])");
  const nlohmann::json changed = Enumerate(model + " --groups " + groups + " --update " + db);
  EXPECT_EQ(std::vector<int>{0}, Indices(changed["reused"]));
  EXPECT_EQ(std::vector<int>{1}, Indices(changed["rebuilt"]));
  for (const std::string& file : {model, db, groups}) std::remove(file.c_str());
}

TEST(EnumerateCommandTest, InputTheLibraryCannotEnumerateIsRefusedWithOneLineNamingTheOption) {
  const std::string model = WriteModel("bad_input.step", 10.0);
  const std::string out = TempPath("bad_input.vekdb");
  struct Case {
    std::string option;  // the value: a domain, or the text of a groups file
    std::string value;
  };
  // Where groups share a body here, they repeat it under the same kind; the test above shares body
  // 1 between kinds 0 and 1 and is accepted. The kind with twenty digits does not fit in 64 bits,
  // and 1e400 is beyond the range of a double.
  const Case cases[] = {
      {"--domain", "nan,0,0,1,1,1"},
      {"--domain", "0,0,0,1,inf,1"},
      {"--domain", "0,0,0,1,1,-inf"},
      {"--domain", "0,0,2,1,1,1"},  // inverted
      {"--domain", "0,0,0,0,1,1"},  // no width
      {"--domain", "0,0,0,1,1"},
      {"--groups", "[]"},
      {"--groups", R"([{"kind": -1, "bodies": [0]}])"},
      {"--groups", R"([{"kind": 7, "bodies": [0]}])"},
      {"--groups", R"([{"kind": 0, "bodies": []}])"},
      {"--groups", R"([{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [2]}, {"kind": 0, "bodies": [1]}])"},
      {"--groups", R"([{"kind": 1, "bodies": [2]}, {"kind": 1, "bodies": [0, 2]}])"},
      {"--groups", R"([{"kind": 99999999999999999999, "bodies": [0]}])"},
      {"--groups", R"([{"kind": 0, "bodies": [1e400]}])"},
      {"--groups", R"([{"kind": 0, "bodies": [0, 1, 0]}])"},
      {"--groups", R"([{"kind": 0, "bodies": [0], "flagged": [1, 1]}])"},
      {"--groups", R"([{"kind": 1, "bodies": [0], "tertiary": [2, 2]}])"},
  };
  for (const Case& c : cases) {
    // A groups value is the content of a file and has to be written out first, while a domain goes
    // on the command line as it is.
    const std::string value = c.option == "--groups" ? WriteFile("bad_input.json", c.value) : c.value;
    const Outcome outcome = RunVekgeom("enumerate " + model + " --out " + out + " " + c.option + "=" + value);
    ExpectOneLineError(outcome, c.value, 2);
    EXPECT_NE(outcome.err.find(c.option), std::string::npos) << c.value << ": " << outcome.err;
    // The JSON library's own messages contain "json.exception", so this shows that none of them is
    // passed on to the user.
    EXPECT_EQ(outcome.err.find("exception"), std::string::npos) << c.value << ": " << outcome.err;
    // All cases share one output path, so a file left by one case would also fail those after it.
    EXPECT_FALSE(std::ifstream(out).good()) << c.value;
  }
  std::remove(model.c_str());
}

TEST(EnumerateCommandTest, ABadGroupsFileGivesOneLineWithItsLine) {
  const std::string model = WriteModel("bad_groups.step", 10.0);
  struct Case {
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"[{\"kind\": 0,\n  \"bodies\": [0, 1],\n  \"colour\": 3}]", ":3: unknown key \"colour\""},
      {"[{\"kind\": 0, \"bodies\": [0,\n  7]}]", ":2: body index 7 is out of range (the model has 3 bodies)"},
      {"[{\"kind\": 0, \"bodies\": [0]}\n,,]", ":2: "},
      {"{\"kind\": 0}", ":1: expected a list of groups"},
      {"[\n{\"bodies\": [0]}]", ":2: group 0 has no \"kind\""},
  };
  for (const Case& c : cases) {
    const std::string groups = WriteFile("bad_groups.json", c.content);
    const Outcome outcome = RunVekgeom("enumerate " + model + " --groups " + groups);
    EXPECT_EQ(2, outcome.exitCode) << c.content;
    EXPECT_TRUE(outcome.out.empty()) << c.content;
    EXPECT_NE(std::string::npos, outcome.err.find(groups + c.expected)) << outcome.err;
    // The first newline must be the last character, which makes the text a single line. An empty
    // text would pass, since both sides would be npos, but the check above has already failed
    // then.
    EXPECT_EQ(outcome.err.size() - 1, outcome.err.find('\n')) << outcome.err;
    std::remove(groups.c_str());
  }
  std::remove(model.c_str());
}

}  // namespace
