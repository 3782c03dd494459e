// Kernel bodies written to STEP and BREP files and read back.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_kernel.h"
#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Writes kernel bodies with SaveModel and checks either what LoadModel reads back or how the
// refusal is reported. The first test goes through a file and compares measures body by body, so a
// changed order would show too. The second expects a result code, a one-line message naming the
// path, and no file left behind.
TEST(SaveModel, BodiesComeBackFromTheFileWithTheirVolumes) {
  struct Case {
    const char* name;
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
  };
  const Case cases[] = {
      {"one.brep", {RealBox({0, 0, 0}, {1, 2, 3})}},
      {"two.BRP", {RealBox({0, 0, 0}, {1, 2, 3}), RealSphere({5, 0, 0}, 1)}},
      {"two.step", {RealBox({0, 0, 0}, {1, 2, 3}), RealCylinder({5, 0, 0}, {0, 0, 1}, 1, 2)}},
  };
  for (const Case& c : cases) {
    // The path already holds other content, so saving must replace a file and not merely create
    // one.
    const TempFile file(c.name, "old content");
    std::string error;
    ASSERT_EQ(VEK_System::SaveModel(file.path(), c.bodies, error), VEK_OK) << error;
    std::vector<shared_ptr<IVEKTopolBody>> loaded;
    ASSERT_EQ(VEK_System::LoadModel(file.path(), loaded, error), VEK_OK) << error;
    ASSERT_EQ(loaded.size(), c.bodies.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
      EXPECT_NEAR(MeasureOf(loaded[i]), MeasureOf(c.bodies[i]), 1e-6) << c.name;
  }
}

TEST(SaveModel, RefusalsGiveOneLineAndLeaveNoFile) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::vector<shared_ptr<IVEKTopolBody>> box = {RealUnitCube()};
  // The fake body comes second, so a good first body must not lead to a partly written file.
  const std::vector<shared_ptr<IVEKTopolBody>> foreign = {RealUnitCube(), MakeFakeBody(1)};
  struct Case {
    std::string path;
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    vek_long result;
  };
  // These are bare paths and not TempFile objects, since a TempFile would create the very file
  // whose absence is checked below.
  const Case cases[] = {
      {folder + "/vek_save_test.txt", box, VEK_NOT_AVAILABLE},
      {"/nonexistent/folder/out.step", box, VEK_NOT_AVAILABLE},
      {folder + "/vek_save_test_none.brep", {}, VEK_NOT_AVAILABLE},
      {folder + "/vek_save_test_foreign.brep", foreign, VEK_INVALID_ARGUMENT},
      {"/nonexistent/folder/out.brep", box, VEK_NOT_AVAILABLE},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(VEK_System::SaveModel(c.path, c.bodies, error), c.result) << c.path;
    EXPECT_FALSE(error.empty()) << c.path;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
  }
}

}  // namespace
