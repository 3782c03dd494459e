// Kernel bodies from STEP and BREP files.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

int KindOf(const shared_ptr<IVEKTopolBody>& body) {
  int kind = 0;
  EXPECT_EQ(body->GetBodyKind(kind), VEK_OK);
  return kind;
}

TEST(LoadModel, BrepFileGivesOneBodyPerSolidAndPerFreeSheet) {
  const TempFile file("box_and_face.BREP", kBoxAndFace);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  ASSERT_EQ(VEK_System::LoadModel(file.path(), bodies, error), VEK_OK) << error;
  EXPECT_TRUE(error.empty());
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(KindOf(bodies[0]), eVEKBodySolid);
  EXPECT_NEAR(MeasureOf(bodies[0]), 6.0, 1e-9);
  EXPECT_EQ(FacesOf(bodies[0]).size(), 6u);
  EXPECT_EQ(KindOf(bodies[1]), eVEKBodySheet);
  EXPECT_NEAR(MeasureOf(bodies[1]), 4.0, 1e-9);
}

TEST(LoadModel, BadFilesGiveAOneLineErrorThatSaysWhy) {
  const TempFile garbageStep("garbage.step", "this is not a model\n#1=NOTHING;\n");
  const TempFile garbageBrep("garbage.brep", "CASCADE Topology V1\nLocations 99999999999\n");
  const TempFile emptyStep("empty.stp", "");
  const TempFile text("model.txt", std::string(kBoxAndFace));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vek_system_test_folder.step";
  std::filesystem::create_directory(folder);
  const std::string missing = (std::filesystem::temp_directory_path() / "vek_system_test_missing.step").string();
  const std::pair<std::string, std::string> cases[] = {
      {garbageStep.path(), "line 2: Incorrect syntax"}, {garbageBrep.path(), "no BREP header"},
      {emptyStep.path(), "the file is empty"},          {text.path(), "unsupported model file"},
      {missing, "No such file or directory"},           {folder.string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    std::string error;
    EXPECT_EQ(VEK_System::LoadModel(c.first, bodies, error), VEK_NOT_AVAILABLE) << c.first;
    EXPECT_TRUE(bodies.empty()) << c.first;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.first), std::string::npos) << error;
    EXPECT_NE(error.find(c.second), std::string::npos) << error;
  }
  std::filesystem::remove(folder);
}

TEST(LoadModel, SampleAssemblyGivesItsSolids) {
  const std::string path = std::string(VEK_MODELS_DIR) + "/as1-oc-214.stp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample model at " << path;
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  ASSERT_EQ(VEK_System::LoadModel(path, bodies, error), VEK_OK) << error;
  EXPECT_EQ(bodies.size(), 18u);
  for (const auto& body : bodies) {
    EXPECT_EQ(KindOf(body), eVEKBodySolid);
    EXPECT_GT(MeasureOf(body), 0.0);
  }
}

}  // namespace
