// vekgeom tessellate as a user runs it: bad input ends in one line on stderr and exit code 1.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

Outcome Vekgeom(const std::string& arguments) { return RunVekgeom("tessellate " + arguments); }

TEST(TessellateCommandTest, BadInputGivesOneLineAndExitCodeOne) {
  const std::string cases[] = {
      "/nonexistent/model.stp",
      WriteFile("not_a_model.txt", "hello"),
      WriteFile("garbage.stp", "ISO-10303-21;\nHEADER;\n\x01\x02 garbage"),
      WriteFile("empty.step", ""),
      WriteFile("garbage.brep", "DBRep_DrawableShape\n\n1 2 3 garbage"),
      WriteFile("any.stp", "x") + " --size -1",
      WriteFile("any.stp", "x") + " --size many",
      WriteFile("any.stp", "x") + " --out mesh.3ds",
  };
  for (const std::string& arguments : cases) {
    const Outcome outcome = Vekgeom(arguments);
    EXPECT_EQ(outcome.exitCode, 1) << arguments;
    EXPECT_TRUE(outcome.out.empty()) << arguments;
    ASSERT_FALSE(outcome.err.empty()) << arguments;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << arguments << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("vekgeom: ", 0), 0u) << outcome.err;
  }
  for (const char* name : {"not_a_model.txt", "garbage.stp", "empty.step", "garbage.brep", "any.stp"})
    std::remove(TempPath(name).c_str());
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

TEST(TessellateCommandTest, GltfFilesHoldAMeshPerBody) {
  const std::string model = TempPath("tessellate_two_bodies.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4}), RealCylinder({5, 0, 0}, {0, 0, 1}, 1, 2)},
                                  error),
            VEK_OK)
      << error;
  for (const char* extension : {"glb", "gltf"}) {
    const std::string base = TempPath("tessellate_two_bodies");
    const std::string mesh = base + "." + extension;
    const Outcome outcome = Vekgeom(model + " --json --out " + mesh);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const nlohmann::json result = nlohmann::json::parse(outcome.out);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(mesh, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u) << mesh;
    for (unsigned int b = 0; b < 2; ++b) {
      EXPECT_EQ(scene->mMeshes[b]->mName.C_Str(), "body " + std::to_string(b)) << mesh;
      EXPECT_EQ(scene->mMeshes[b]->mNumFaces, result["bodies"][b]["triangles"].get<unsigned int>()) << mesh;
    }
    std::remove(mesh.c_str());
    std::remove((base + ".bin").c_str());
  }
  std::remove(model.c_str());
}

}  // namespace
