// vekgeom tessellate as a user runs it: bad input ends in one line on stderr and exit code 1 (2 for
// a bad option value).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/tools/run_vekgeom.h"

namespace {

using namespace vek_test;

Outcome Vekgeom(const std::string& arguments) { return RunVekgeom("tessellate " + arguments); }

TEST(TessellateCommandTest, BadInputGivesOneLineAndExitCodeOneOrTwoForBadOptions) {
  struct Case {
    std::string arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"/nonexistent/model.stp", 1},
      {WriteFile("not_a_model.txt", "hello"), 1},
      {WriteFile("garbage.stp", "ISO-10303-21;\nHEADER;\n\x01\x02 garbage"), 1},
      {WriteFile("empty.step", ""), 1},
      {WriteFile("garbage.brep", "DBRep_DrawableShape\n\n1 2 3 garbage"), 1},
      {WriteFile("any.stp", "x") + " --size -1", 2},
      {WriteFile("any.stp", "x") + " --size many", 2},
      {WriteFile("any.stp", "x") + " --out mesh.3ds", 2},
  };
  for (const Case& c : cases) {
    const std::string& arguments = c.arguments;
    const Outcome outcome = Vekgeom(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << arguments;
    EXPECT_TRUE(outcome.out.empty()) << arguments;
    ASSERT_FALSE(outcome.err.empty()) << arguments;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << arguments << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("vekgeom: ", 0), 0u) << outcome.err;
  }
}

TEST(TessellateCommandTest, AModelGivesEveryBodyAndTheMesh) {
  const std::string model = std::string(VEK_MODELS_DIR) + "/face_recognition_sample_part.stp";
  if (!std::ifstream(model).good()) GTEST_SKIP() << model << " is absent";
  const std::string mesh = TempPath("vekgeom_part.stl");
  std::remove(mesh.c_str());
  const Outcome outcome = Vekgeom(model + " --json --out " + mesh);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const nlohmann::json result = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(result["bodies"].size(), 1u);
  const nlohmann::json& body = result["bodies"][0];
  EXPECT_GT(body["faces"].get<int>(), 0);
  EXPECT_GT(body["triangles"].get<long long>(), 0);
  EXPECT_EQ(body["tries"].get<int>(), 1);
  EXPECT_NEAR(body["chordTolerance"].get<double>(), 0.00025 * result["modelSize"].get<double>(), 1e-12);
  // A binary STL: an 80-byte header, the count, then 50 bytes per triangle.
  EXPECT_EQ(ReadAll(mesh).size(), 84u + 50u * body["triangles"].get<std::size_t>());
  std::remove(mesh.c_str());
}

}  // namespace
