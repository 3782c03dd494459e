// Mesh files as a user writes them with vekgeom: glTF files in metres that declare only what they
// use, meshes without triangles of no area, every file written named.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// A STEP file of the bodies whose part is named `name` and whose first solid is coloured #3366cc.
std::string NamedModel(const std::string& file, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                       const std::string& name) {
  const std::string plain = TempPath("plain_" + file);
  std::string error;
  EXPECT_EQ(VEK_System::SaveModel(plain, bodies, error), VEK_OK) << error;
  const std::string named = WriteFile(file, NamedColouredStep(ReadAll(plain), name));
  std::remove(plain.c_str());
  return named;
}

TEST(ModelDataCommandsTest, TessellatedGltfIsInMetresAndItsBinIsNamed) {
  const std::string model = NamedModel("gltf_box.step", {RealBox({0, 0, 0}, {1, 2, 3})}, "bracket");
  for (const std::string extension : {"gltf", "glb"}) {
    const std::string out = TempPath("box." + extension);
    const std::string bin = TempPath("box.bin");
    const Outcome outcome = RunVekgeom("tessellate " + model + " --json --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> files = nlohmann::json::parse(outcome.out)["files"];
    const std::vector<std::string> written =
        extension == "gltf" ? std::vector<std::string>{out, bin} : std::vector<std::string>{out};
    EXPECT_EQ(files, written);

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    float high[3] = {0, 0, 0};
    for (unsigned int v = 0; v < scene->mMeshes[0]->mNumVertices; ++v)
      for (int c = 0; c < 3; ++c) high[c] = std::max(high[c], scene->mMeshes[0]->mVertices[v][c]);
    EXPECT_FLOAT_EQ(high[0], 0.001f);  // 1 mm
    EXPECT_FLOAT_EQ(high[1], 0.002f);
    EXPECT_FLOAT_EQ(high[2], 0.003f);
    std::remove(out.c_str());
    std::remove(bin.c_str());
  }
  // A .gltf file declares no extension that it does not use.
  const std::string out = TempPath("plain.gltf");
  ASSERT_EQ(RunVekgeom("tessellate " + model + " --out " + out).exitCode, 0);
  EXPECT_FALSE(nlohmann::json::parse(ReadAll(out)).contains("extensionsUsed")) << ReadAll(out);
  std::remove(out.c_str());
  std::remove(TempPath("plain.bin").c_str());
}

TEST(ModelDataCommandsTest, MeshesHoldNoTrianglesOfNoArea) {
  // The kernel's mesh of a sphere closes its poles with triangles of no area.
  const std::string model = TempPath("sphere.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealSphere({0, 0, 0}, 10)}, error), VEK_OK) << error;
  const std::string out = TempPath("sphere.stl");
  ASSERT_EQ(RunVekgeom("tessellate " + model + " --out " + out).exitCode, 0);
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(out, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  std::size_t none = 0;
  for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *scene->mMeshes[m];
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
      const unsigned int* i = mesh.mFaces[f].mIndices;
      if (((mesh.mVertices[i[1]] - mesh.mVertices[i[0]]) ^ (mesh.mVertices[i[2]] - mesh.mVertices[i[0]])).Length() == 0)
        ++none;
    }
  }
  EXPECT_EQ(none, 0u);
  std::remove(out.c_str());
  std::remove(model.c_str());
}

}  // namespace
