// The files vekgeom writes: never one of its inputs, whatever the spelling.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;
namespace fs = std::filesystem;

// A model, a database and a groups file, each also reachable by other names: a symbolic link
// and a hard link whose extensions the commands write, and a spelling through a folder.
class OutputFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(VEK_System::SaveModel(model_, {RealBox({0, 0, 0}, {2, 3, 4})}, error), VEK_OK) << error;
    fs::create_directories(folder_);
    const Outcome enumerated = RunVekgeom("enumerate " + model_ + " --out " + database_);
    ASSERT_EQ(enumerated.exitCode, 0) << enumerated.err;
    fs::create_symlink(model_, Made("model_link.stl"));
    fs::create_hard_link(model_, Made("model_hard.bin"));  // beside model_hard.gltf, as its buffer file
    fs::create_symlink(database_, Made("database_link.glb"));
    fs::create_symlink(database_, Made("database_link.png"));
    fs::create_hard_link(model_, Made("model_hard.brep"));
  }
  void TearDown() override {
    for (const std::string& path : made_) std::remove(path.c_str());
    fs::remove_all(folder_);
  }

  std::string Made(const std::string& name) {
    made_.push_back(TempPath(name));
    return made_.back();
  }

  const std::string model_ = TempPath("identity_model.brep");
  const std::string database_ = TempPath("identity_model.vekdb");
  const std::string groups_ = WriteFile("identity_groups.json", R"([{"kind": 0, "bodies": [0]}])");
  const std::string folder_ = TempPath("identity_folder");
  std::vector<std::string> made_;
};

TEST_F(OutputFilesTest, NoCommandWritesOverOneOfItsInputs) {
  const std::string viaFolder = folder_ + "/../" + fs::path(model_).filename().string();
  const std::string half = TempPath("identity_half.brep");
  const std::string cases[] = {
      "enumerate " + model_ + " --out " + model_,
      "enumerate " + model_ + " --out " + viaFolder,
      "enumerate " + model_ + " --out " + TempPath("model_link.stl"),
      "enumerate " + model_ + " --out " + TempPath("model_hard.brep"),
      "enumerate " + model_ + " --update " + model_,
      "enumerate " + model_ + " --update " + database_ + " --out " + model_,
      "enumerate " + model_ + " --groups " + groups_ + " --out " + groups_,
      "tessellate " + model_ + " --out " + TempPath("model_link.stl"),
      "tessellate " + model_ + " --out " + TempPath("model_hard.gltf"),
      "export " + database_ + " --out " + TempPath("database_link.glb"),
      "render " + database_ + " --out " + TempPath("database_link.png"),
      "split " + model_ + " --body 0 --direction 0,0,1 --out " + half + " " + viaFolder,
      "split " + model_ + " --body 0 --direction 0,0,1 --out " + TempPath("model_hard.brep") + " " + half,
  };
  const std::string model = ReadAll(model_), database = ReadAll(database_), groups = ReadAll(groups_);
  for (const std::string& arguments : cases) {
    const Outcome outcome = RunVekgeom(arguments);
    ExpectOneLineError(outcome, arguments, 2);
    EXPECT_TRUE(outcome.err.find("--out") != std::string::npos || outcome.err.find("--update") != std::string::npos)
        << outcome.err;
    EXPECT_TRUE(ReadAll(model_) == model && ReadAll(database_) == database && ReadAll(groups_) == groups)
        << arguments << " wrote over an input";
    EXPECT_FALSE(fs::exists(half)) << arguments;
  }
  // Updating a database in place is what --update is for.
  const Outcome update = RunVekgeom("enumerate " + model_ + " --update " + database_ + " --out " + database_);
  EXPECT_EQ(update.exitCode, 0) << update.err;
}

TEST_F(OutputFilesTest, AnOutputThatCannotBeWrittenFailsAtOnceWithTheSystemsReason) {
  struct Command {
    std::string arguments;  // before --out
    std::string extension;
  };
  const Command commands[] = {
      {"demo", "vekdb"},
      {"enumerate " + model_, "vekdb"},
      {"export " + database_, "glb"},
      {"render " + database_, "png"},
      {"tessellate " + model_, "stl"},
      {"split " + model_ + " --body 0 --direction 0,0,1", "brep"},
  };
  struct Place {
    std::string out;  // with the extension after it
    std::string reason;
  };
  std::vector<Place> places = {
      {"/nonexistent-vek/x.", "there is no folder '/nonexistent-vek'"},
      {"/proc/x.", "cannot create a file in '/proc': "},
      {folder_ + "/sub.", "it is a folder"},
  };
  if (geteuid() != 0) {  // the superuser writes into any folder
    const std::string locked = Made("identity_locked");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    places.push_back({locked + "/x.", "permission denied"});
  }
  for (const Command& command : commands) {
    fs::create_directories(folder_ + "/sub." + command.extension);
    for (const Place& place : places) {
      std::string arguments = command.arguments + " --out " + place.out + command.extension;
      if (command.extension == "brep") arguments += " " + TempPath("identity_other.brep");
      const Outcome outcome = RunVekgeom(arguments);
      ExpectOneLineError(outcome, arguments, 1);
      EXPECT_NE(outcome.err.find(place.reason), std::string::npos) << arguments << ": " << outcome.err;
    }
    EXPECT_FALSE(fs::exists(TempPath("identity_other.brep")));
  }
}

}  // namespace
