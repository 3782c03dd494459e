// vekgeom tessellate as a user runs it: bad input ends in one line on stderr and exit code 1 (2 for
// a bad option value).
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Runs the tessellate command on broken and sound models and checks its exit code, its one-line
// errors, its JSON figures and the mesh files it writes. Most runs go through the helper here; one
// test starts a copied program through the shell instead. STL files are judged by their size,
// which follows from the reported triangle count, and glTF files are read back with Assimp. The
// STL tests delete the mesh path before the run, so a file found later comes from that run.
Outcome Vekgeom(const std::string& arguments) { return RunVekgeom("tessellate " + arguments); }

TEST(TessellateCommandTest, BadInputGivesOneLineAndExitCodeOneOrTwoForBadOptions) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string says = "";
  };
  // The input files are written while this array is built, before the first run. The last three
  // cases name a file that is no model either, yet expect 2 and not 1: a bad option has to be
  // reported ahead of a bad model.
  const Case cases[] = {
      {"/nonexistent/model.stp", 1},
      {WriteFile("not_a_model.txt", "hello"), 1},
      {WriteFile("garbage.stp", "ISO-10303-21;\nHEADER;\n\x01\x02 garbage"), 1},
      {WriteFile("empty.step", ""), 1},
      {WriteFile("garbage.brep", "DBRep_DrawableShape\n\n1 2 3 garbage"), 1},
      // The kernel's reader crashes on it, in vekgeom's own process.
      {WriteFile("crashing.step", kCrashingStep), 1, "the reader crashed (Segmentation fault)"},
      {WriteFile("any.stp", "x") + " --size -1", 2},
      {WriteFile("any.stp", "x") + " --size many", 2},
      {WriteFile("any.stp", "x") + " --out mesh.3ds", 2},
  };
  for (const Case& c : cases) {
    const std::string& arguments = c.arguments;
    const Outcome outcome = Vekgeom(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << arguments;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty()) << arguments;
    // Has to come before the newline check: with empty output size() - 1 wraps round to npos,
    // which equals a failed find, and the check would pass.
    ASSERT_FALSE(outcome.err.empty()) << arguments;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << arguments << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("vekgeom: ", 0), 0u) << outcome.err;
  }
}

TEST(TessellateCommandTest, AModelGivesEveryBodyAndTheMesh) {
  const std::string model = std::string(VEK_MODELS_DIR) + "/face_recognition_sample_part.stp";
  // The sample model is optional, so the test is skipped where it is not installed.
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
  // The first attempt must succeed, and the tolerance below is the one that goes with it.
  EXPECT_EQ(body["tries"].get<int>(), 1);
  // The tolerance grows with the model: a model size of 200 gives 0.05.
  EXPECT_NEAR(body["chordTolerance"].get<double>(), 0.00025 * result["modelSize"].get<double>(), 1e-12);
  // A binary STL: an 80-byte header, the count, then 50 bytes per triangle.
  EXPECT_EQ(ReadAll(mesh).size(), 84u + 50u * body["triangles"].get<std::size_t>());
  std::remove(mesh.c_str());
}

TEST(TessellateCommandTest, MeshIsWrittenOnlyWithItsWriterModule) {
  const std::string model = WriteFile("box_and_face.brep", kBoxAndFace);
  const std::string mesh = TempPath("box_and_face.stl");
  std::remove(mesh.c_str());
  const Outcome written = Vekgeom(model + " --json --out " + mesh);
  ASSERT_EQ(written.exitCode, 0) << written.err;
  const long long triangles = nlohmann::json::parse(written.out)["triangles"].get<long long>();
  // Two triangles for each of a box's six sides, and two more for a single rectangular face.
  EXPECT_EQ(12 + 2, triangles);
  EXPECT_EQ(ReadAll(mesh).size(), 84u + 50u * static_cast<std::size_t>(triangles));
  // Needed for the second half: the check that no mesh exists would otherwise find this one.
  std::remove(mesh.c_str());

  // A copy of the program without the module beside it tessellates, but cannot write a mesh.
  const std::filesystem::path alone = std::filesystem::path(TempPath("alone")) / "vekgeom";
  std::filesystem::create_directories(alone.parent_path());
  // Only the executable is copied, so whatever it looks for beside itself is absent from the new
  // folder.
  std::filesystem::copy_file(VEKGEOM_PATH, alone, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
  const std::string base = TempPath("alone_run");
  // RunVekgeom starts the program at VEKGEOM_PATH, so the command for the copy, with its
  // redirections, is put together by hand.
  const std::string command =
      alone.string() + " tessellate " + model + " --out " + mesh + " >" + base + ".out 2>" + base + ".err";
  const int status = std::system(command.c_str());
  // The exit status means something only if the process ended normally, hence the fatal check
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadAll(base + ".err");
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(err.find("mesh writer"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(mesh));
  for (const std::string& path : {base + ".out", base + ".err", model}) std::remove(path.c_str());
  std::filesystem::remove_all(alone.parent_path());
}

TEST(TessellateCommandTest, GltfFilesHoldAMeshPerBody) {
  const std::string model = TempPath("tessellate_two_bodies.brep");
  std::string error;
  ASSERT_EQ(
      VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4}), RealCylinder({5, 0, 0}, {0, 0, 1}, 1, 2)}, error),
      VEK_OK)
      << error;
  for (const char* extension : {"glb", "gltf"}) {
    const std::string base = TempPath("tessellate_two_bodies");
    const std::string mesh = base + "." + extension;
    const Outcome outcome = Vekgeom(model + " --json --out " + mesh);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const nlohmann::json result = nlohmann::json::parse(outcome.out);
    // The importer owns the scene it returns, so it has to live until the checks of this pass are
    // done.
    Assimp::Importer importer;
    // Without post-processing flags Assimp neither joins nor splits meshes, so the counts below
    // are those of the file.
    const aiScene* scene = importer.ReadFile(mesh, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u) << mesh;
    for (unsigned int b = 0; b < 2; ++b) {
      // Meshes must come in the order of the bodies: mesh b is named after body b and has as many
      // faces as that body has triangles.
      EXPECT_EQ(scene->mMeshes[b]->mName.C_Str(), "body " + std::to_string(b)) << mesh;
      EXPECT_EQ(scene->mMeshes[b]->mNumFaces, result["bodies"][b]["triangles"].get<unsigned int>()) << mesh;
    }
    std::remove(mesh.c_str());
    // A .gltf file may keep its data in a .bin file beside it. If there is none, the call fails
    // without effect.
    std::remove((base + ".bin").c_str());
  }
  std::remove(model.c_str());
}

}  // namespace
