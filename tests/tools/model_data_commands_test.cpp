// The model's own data in vekgeom as a user runs it: part names, colours and the unit from a STEP
// file, glTF files in metres that declare only what they use, meshes without triangles of no area,
// every file written named, bodies named in groups and pieces, and a damaged model's missing parts.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <cstdio>
#include <regex>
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
  // Google Test's ASSERT macros need a function that returns void, so a failed save is recorded
  // here and the helper carries on.
  EXPECT_EQ(VEK_System::SaveModel(plain, bodies, error), VEK_OK) << error;
  // The names and colours are put into the text of the saved STEP file, so the model is written
  // plainly first and removed once the edited copy exists. The caller gets the path of that copy
  // and has to remove it.
  const std::string named = WriteFile(file, NamedColouredStep(ReadAll(plain), name));
  std::remove(plain.c_str());
  return named;
}

// Checks the same facts twice, as printed text and as JSON, so the two forms of inspect cannot
// drift apart unnoticed.
TEST(ModelDataCommandsTest, InspectShowsEachBodysNameAndColourAndTheUnit) {
  const std::string model = NamedModel("named_box.step", {RealBox({0, 0, 0}, {1, 2, 3})}, "bracket");
  const Outcome text = RunVekgeom("inspect " + model);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("unit millimetre in the file, mm in the bodies' coordinates"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("body 0 'bracket' #3366cc: solid"), std::string::npos) << text.out;

  const Outcome json = RunVekgeom("inspect --json " + model);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json result = nlohmann::json::parse(json.out);
  EXPECT_EQ(result["bodies"][0]["name"], "bracket");
  EXPECT_EQ(result["bodies"][0]["colour"], "#3366cc");
  EXPECT_EQ(result["unit"]["coordinates"], "mm");
  // One coordinate unit is a millimetre, hence 0.001 metres.
  EXPECT_EQ(result["unit"]["metresPerUnit"], 0.001);
  EXPECT_EQ(result["unit"]["file"], "millimetre");
}

TEST(ModelDataCommandsTest, TessellatedGltfIsInMetresWithTheModelsNamesAndColoursAndItsBinIsNamed) {
  const std::string model = NamedModel("gltf_box.step", {RealBox({0, 0, 0}, {1, 2, 3})}, "bracket");
  // Both forms of glTF go through the same checks; they differ in the files written. With "gltf"
  // the buffer lands in box.bin beside box.gltf, while "glb" carries it inside the one file.
  for (const std::string extension : {"gltf", "glb"}) {
    const std::string out = TempPath("box." + extension);
    const std::string bin = TempPath("box.bin");
    const Outcome outcome = RunVekgeom("tessellate " + model + " --json --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> files = nlohmann::json::parse(outcome.out)["files"];
    const std::vector<std::string> written =
        extension == "gltf" ? std::vector<std::string>{out, bin} : std::vector<std::string>{out};
    // The comparison includes the order: the --out file comes first, then its buffer file.
    EXPECT_EQ(files, written);

    Assimp::Importer importer;
    // The importer owns the scene, so it has to outlive the checks below. Flags of 0 ask for no
    // post-processing, which keeps the meshes as the file gives them.
    const aiScene* scene = importer.ReadFile(out, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_STREQ(scene->mMeshes[0]->mName.C_Str(), "bracket");
    // The box has one corner at the origin and extends along the positive axes, so the largest
    // coordinate on an axis is its size there. The vertices are read without their node's
    // transform, so the scale to metres must be in the vertices themselves: y = 2 mm has to arrive
    // as 0.002.
    float high[3] = {0, 0, 0};
    for (unsigned int v = 0; v < scene->mMeshes[0]->mNumVertices; ++v)
      for (int c = 0; c < 3; ++c) high[c] = std::max(high[c], scene->mMeshes[0]->mVertices[v][c]);
    EXPECT_FLOAT_EQ(high[0], 0.001f);  // 1 mm
    EXPECT_FLOAT_EQ(high[1], 0.002f);
    EXPECT_FLOAT_EQ(high[2], 0.003f);
    aiColor4D colour;
    scene->mMaterials[scene->mMeshes[0]->mMaterialIndex]->Get(AI_MATKEY_BASE_COLOR, colour);
    // Blue is cc, 204 / 255 = 0.8, and ((0.8 + 0.055) / 1.055) ^ 2.4 gives about 0.6038. A colour
    // written without the conversion would read 0.8 and fail.
    EXPECT_NEAR(colour.b, 0.6038f, 1e-3);  // sRGB 0.8, linear as glTF wants it
    std::remove(out.c_str());
    // The glb round writes no box.bin; the failed removal is ignored.
    std::remove(bin.c_str());
  }
  // A .gltf file declares no extension that it does not use.
  const std::string out = TempPath("plain.gltf");
  ASSERT_EQ(RunVekgeom("tessellate " + model + " --out " + out).exitCode, VEK_OK);
  EXPECT_FALSE(nlohmann::json::parse(ReadAll(out)).contains("extensionsUsed")) << ReadAll(out);
  std::remove(out.c_str());
  std::remove(TempPath("plain.bin").c_str());
}

// Reads the written STL file back with Assimp and counts the triangles whose area is exactly zero.
TEST(ModelDataCommandsTest, MeshesHoldNoTrianglesOfNoArea) {
  // The kernel's mesh of a sphere closes its poles with triangles of no area.
  const std::string model = TempPath("sphere.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealSphere({0, 0, 0}, 10)}, error), VEK_OK) << error;
  const std::string out = TempPath("sphere.stl");
  ASSERT_EQ(RunVekgeom("tessellate " + model + " --out " + out).exitCode, VEK_OK);
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(out, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  std::size_t none = 0;
  for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *scene->mMeshes[m];
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
      const unsigned int* i = mesh.mFaces[f].mIndices;
      // For Assimp vectors ^ is the cross product, whose length is twice the triangle's area. It
      // is zero when corners coincide or lie on one line: with corners 0 and 1 both at (0, 0, 10)
      // the first edge is (0, 0, 0), and so is the product. There is no tolerance, so very thin
      // triangles do not count.
      if (((mesh.mVertices[i[1]] - mesh.mVertices[i[0]]) ^ (mesh.mVertices[i[2]] - mesh.mVertices[i[0]])).Length() == 0)
        ++none;
    }
  }
  EXPECT_EQ(none, 0u);
  std::remove(out.c_str());
  std::remove(model.c_str());
}

// Follows a body name through both commands that accept one: enumerate resolves it from the groups
// file against the model it reads, and pieces resolves --body against the file given by --model.
TEST(ModelDataCommandsTest, GroupsAndPiecesNameBodiesByTheirNames) {
  // Both boxes belong to the one part the kernel writes: both are named "bracket".
  const std::string model =
      NamedModel("two_boxes.step", {RealBox({0, 0, 0}, {1, 1, 1}), RealBox({3, 0, 0}, {4, 1, 1})}, "bracket");
  const std::string database = TempPath("named.vekdb");
  const std::string groups = WriteFile("named_groups.json", R"([{"kind": 0, "bodies": ["bracket"]}])");
  const Outcome enumerate = RunVekgeom("enumerate " + model + " --groups " + groups + " --out " + database);
  ASSERT_EQ(enumerate.exitCode, 0) << enumerate.err;

  const Outcome pieces = RunVekgeom("pieces " + database + " --model " + model + " --body bracket --json");
  ASSERT_EQ(pieces.exitCode, 0) << pieces.err;
  const nlohmann::json bodies = nlohmann::json::parse(pieces.out)["bodies"];
  // One name selects both bodies, since both carry it.
  ASSERT_EQ(bodies.size(), 2u);
  for (const nlohmann::json& body : bodies) EXPECT_EQ(body["name"], "bracket");
  // Indices still work.
  EXPECT_EQ(nlohmann::json::parse(RunVekgeom("pieces " + database + " --body 1 --json").out)["bodies"][0]["body"], 1);

  const std::string unknown = WriteFile("unknown_groups.json", R"([{"kind": 0, "bodies": ["washer"]}])");
  // Names that name no body are bad option values.
  ExpectOneLineError(RunVekgeom("enumerate " + model + " --groups " + unknown), "unknown name", 2);
  ExpectOneLineError(RunVekgeom("pieces " + database + " --body washer --model " + model), "unknown name", 2);
  // The name exists in the model, yet it is refused because --model is absent; the index 1 above
  // worked without it.
  ExpectOneLineError(RunVekgeom("pieces " + database + " --body bracket"), "a name without --model", 2);
  for (const std::string& path : {model, database, groups, unknown}) std::remove(path.c_str());
}

// Runs five commands on the damaged file, first plainly and then with --partial, and afterwards
// checks how inspect lists the loss as text and as JSON.
TEST(ModelDataCommandsTest, ADamagedModelThatLostAPartIsReadOnlyWithPartialAndInspectListsWhatIsMissing) {
  // Three parts, the first of which loses a point of its solid: the reader makes it no body.
  const std::string whole = TempPath("three_parts.step");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(whole,
                                  {RealBox({0, 0, 0}, {1, 1, 1}), RealBox({3, 0, 0}, {4, 1, 1}),
                                   RealCylinder({10, 0, 0}, {0, 0, 1}, 1, 2)},
                                  error),
            VEK_OK)
      << error;
  // Just the first VERTEX_POINT entity is cut out, so references to its number now lead nowhere.
  // That costs the first box and leaves the second box and the cylinder, the "2 bodies" expected
  // below.
  const std::string model =
      WriteFile("lost_part.step", std::regex_replace(ReadAll(whole), std::regex("\n#\\d+ = VERTEX_POINT\\([^;]*;"), "",
                                                     std::regex_constants::format_first_only));
  const std::string out = TempPath("lost_part.out");
  const std::string halves = TempPath("lost_part_a.brep") + " " + TempPath("lost_part_b.brep");
  struct Case {
    std::string arguments;
    std::string partialResult;  // in what --partial prints
  };
  // The expected texts differ because the commands report differently: split names the body it
  // cut, and render says how many bodies there are in all.
  const Case cases[] = {
      {"inspect " + model, "2 bodies"},
      {"tessellate " + model, "2 bodies"},
      {"enumerate " + model + " --out " + out + ".vekdb", "2 bodies"},
      {"split " + model + " --body 0 --direction 1,0,0 --out " + halves, "body 0"},
      {"render " + model + " --out " + out + ".png", "of 2 bodies"},
  };
  // The dot matches no newline and regex_match has to cover the whole text, so this also requires
  // the refusal to be a single line. It must name the part, its solid and the entity at fault, and
  // end with the hint about --partial.
  const std::regex refusal(
      "^vekgeom: cannot read STEP file '.*lost_part.step': part '[^']+' is missing: its solid #\\d+ "
      "gave no shape \\(#\\d+: .+\\); --partial reads the rest\n$");
  for (const Case& c : cases) {
    const Outcome refused = RunVekgeom(c.arguments);
    EXPECT_EQ(refused.exitCode, 1) << c.arguments;
    EXPECT_TRUE(std::regex_match(refused.err, refusal)) << c.arguments << ": " << refused.err;
    // The same command line with --partial added must succeed, so the refusal came from the
    // missing part and not from the other arguments.
    const Outcome partial = RunVekgeom(c.arguments + " --partial");
    EXPECT_EQ(partial.exitCode, 0) << c.arguments << ": " << partial.err;
    EXPECT_NE(partial.out.find(c.partialResult), std::string::npos) << c.arguments << ": " << partial.out;
  }

  const Outcome text = RunVekgeom("inspect --partial " + model);
  EXPECT_TRUE(std::regex_search(text.out, std::regex("\n  missing part '[^']+': its solid #\\d+ gave no shape")))
      << text.out;
  const nlohmann::json listed = nlohmann::json::parse(RunVekgeom("inspect --partial --json " + model).out);
  ASSERT_EQ(listed["missing"].size(), 1u);
  EXPECT_TRUE(listed["missing"][0]["name"].is_string());
  // rfind with position 0 tests for a prefix: 0 means that the text starts with "its solid #".
  EXPECT_EQ(listed["missing"][0]["what"].get<std::string>().rfind("its solid #", 0), 0u);
  // For an undamaged file "missing" is present as an empty array, so a reader of the JSON need not
  // test for the key.
  EXPECT_EQ(nlohmann::json::parse(RunVekgeom("inspect --json " + whole).out)["missing"], nlohmann::json::array());
  for (const std::string& path :
       {whole, model, out + ".vekdb", out + ".png", TempPath("lost_part_a.brep"), TempPath("lost_part_b.brep")})
    std::remove(path.c_str());
}

}  // namespace
