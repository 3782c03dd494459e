// vekgeom demo and info as a user runs them.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/tools/run_vekgeom.h"

namespace {

using namespace vek_test;

// Checks demo's summary by itself, then holds it against what info reads back from the file that
// demo wrote; the two commands share nothing but that file.
TEST(DemoCommandTest, SampleModelRoundTripsThroughADatabaseFileThatInfoDescribes) {
  const std::string file = TempPath("demo.vekdb");
  const Outcome demo = RunVekgeom("demo --json --out " + file);
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  const nlohmann::json summary = nlohmann::json::parse(demo.out);
  EXPECT_EQ(summary["bodies"].size(), 4u);
  ASSERT_EQ(summary["records"].size(), 2u);
  EXPECT_EQ(summary["records"][0]["kind"], 0);
  EXPECT_EQ(summary["records"][1]["kind"], 1);
  EXPECT_EQ(summary["facesThatDiffer"], 0);
  // Enumerating the unchanged sample again must reuse every record.
  EXPECT_TRUE(summary["rebuiltWhenEnumeratedAgain"].empty());
  EXPECT_GT(summary["triangles"].get<int>(), 0);

  const Outcome info = RunVekgeom("info --json " + file);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const nlohmann::json described = nlohmann::json::parse(info.out);
  EXPECT_EQ(described["version"], 1);
  EXPECT_EQ(described["sections"]["faceTable"], summary["faceEntries"]);
  // The loop below indexes two geometries, so another count has to end the test here.
  ASSERT_EQ(described["geometries"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(described["geometries"][i]["triangles"], summary["records"][i]["triangles"]) << i;
  std::remove(file.c_str());
}

TEST(InfoCommandTest, MissingOrMalformedFilesGiveOneLineWithTheResultCode) {
  struct Case {
    std::string file;
    std::string code;
  };
  // A path that is missing or a folder gives result 3, while a file that can be read but holds no
  // database gives 11, whether it is empty, garbage or the start of a STEP file. WriteFile runs
  // while this list is built, so the files exist before the loop.
  const Case cases[] = {{"/nonexistent/x.vekdb", "no such file or directory (result 3)"},
                        {"/tmp", "it is a folder (result 3)"},
                        {WriteFile("garbage.vekdb", "garbage"), "not a database file, or a damaged one (result 11)"},
                        {WriteFile("empty.vekdb", ""), "(result 11)"},
                        {WriteFile("model.step", "ISO-10303-21;\nHEADER;\nENDSEC;\n"), "(result 11)"}};
  for (const Case& c : cases) {
    const Outcome outcome = RunVekgeom("info " + c.file);
    // The exit status is 1 for all of these; the library's result code appears only in the
    // message.
    EXPECT_EQ(outcome.exitCode, 1) << c.file;
    EXPECT_NE(outcome.err.find(c.code), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
  }
}

}  // namespace
