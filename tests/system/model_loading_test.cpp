// Kernel bodies from STEP and BREP files.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Reads model files through VEK_System::LoadModel and checks the bodies, the error line and the
// attributes that come back. Apart from a folder, a missing path and the sample assembly, the
// inputs are TempFile objects, which delete their file at the end of the test. LoadModel has a
// form with ModelAttributes and one without; the tests run both over the same paths and hold them
// to equal bodies and equal error text. Entry i of the attributes' bodies describes body i, so the
// order of the two lists matters throughout.
int KindOf(const shared_ptr<IVEKTopolBody>& body) {
  int kind = 0;
  EXPECT_EQ(body->GetBodyKind(kind), VEK_OK);
  return kind;
}

// The fixture's compound names the box before the loose face, and the bodies must keep that order.
// The measure is a volume for the solid, 1 * 2 * 3 = 6, and an area for the sheet, 2 * 2 = 4. The
// extension is in capitals, so its case must not matter.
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
  // The content is a good BREP text, so the refusal has to come from the extension alone.
  const TempFile text("model.txt", std::string(kBoxAndFace));
  // The folder's name ends in .step, so it gets past the choice by extension and must fail when it
  // is read. A folder left by an earlier run does no harm, as create_directory accepts one that
  // exists.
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
    // The message must fit on one line and name both the path and the reason, whichever stage of
    // the loading failed.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.first), std::string::npos) << error;
    EXPECT_NE(error.find(c.second), std::string::npos) << error;
    // Read with the parts' names (another reader for STEP files), it fails for the same reason.
    VEK_System::ModelAttributes attributes;
    std::string named;
    EXPECT_EQ(VEK_System::LoadModel(c.first, bodies, attributes, named), VEK_NOT_AVAILABLE) << c.first;
    EXPECT_EQ(named, error);
  }
  // Reached even when a case above fails, because the loop uses EXPECT and not ASSERT.
  std::filesystem::remove(folder);
}

TEST(LoadModel, StepFilesGiveTheirPartNamesColoursAndUnitWithUnchangedBodies) {
  // The empty file reserves a path that is cleaned up later; SaveModel then writes the real STEP
  // text over it.
  const TempFile plain("plain.step", "");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(plain.path(), {RealBox({0, 0, 0}, {1, 2, 3})}, error), VEK_OK) << error;
  const TempFile named("named.step", NamedColouredStep(FileText(plain.path()), "bracket \\X2\\00E9\\X0\\"));
  const TempFile brep("box_and_face.brep", kBoxAndFace);
  // Holds the first body's bytes for each path in loop order: 0 plain, 1 named, 2 BREP. The
  // comparison after the loop relies on this order.
  std::vector<std::vector<char>> bytes;
  for (const std::string& path : {plain.path(), named.path(), brep.path()}) {
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    VEK_System::ModelAttributes attributes;
    ASSERT_EQ(VEK_System::LoadModel(path, bodies, attributes, error), VEK_OK) << error;
    ASSERT_EQ(attributes.bodies.size(), bodies.size()) << path;
    vek_shared_array<char> saved;
    ASSERT_EQ(bodies[0]->SaveToArray(saved), VEK_OK);
    // Copied out here because saved is filled again below with the body from the other form of
    // LoadModel.
    bytes.emplace_back(saved.begin(), saved.end());
    // Read without attributes (by the plain reader), the body is the same, byte for byte.
    std::vector<shared_ptr<IVEKTopolBody>> unnamed;
    ASSERT_EQ(VEK_System::LoadModel(path, unnamed, error), VEK_OK) << error;
    ASSERT_EQ(unnamed.size(), bodies.size()) << path;
    ASSERT_EQ(unnamed[0]->SaveToArray(saved), VEK_OK);
    EXPECT_EQ(std::vector<char>(saved.begin(), saved.end()), bytes.back()) << path;
    // STEP files report a unit, with 0.001 metres to the millimetre; a BREP file gives none, which
    // shows as a factor of 0.0.
    const bool step = path != brep.path();
    EXPECT_EQ(attributes.lengthUnit, step ? "mm" : "") << path;
    EXPECT_EQ(attributes.metresPerUnit, step ? 0.001 : 0.0) << path;
    EXPECT_EQ(attributes.fileLengthUnit, step ? "millimetre" : "") << path;
  }
  // Names and colours are no part of a body: the named, coloured box is the plain one, byte for byte.
  EXPECT_EQ(bytes[0], bytes[1]);

  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  ASSERT_EQ(VEK_System::LoadModel(named.path(), bodies, attributes, error), VEK_OK) << error;
  EXPECT_EQ(attributes.bodies[0].name, "bracket \u00e9");
  ASSERT_TRUE(attributes.bodies[0].hasColour);
  EXPECT_NEAR(attributes.bodies[0].colour[0], 0.2, 1e-6);
  EXPECT_NEAR(attributes.bodies[0].colour[1], 0.4, 1e-6);
  EXPECT_NEAR(attributes.bodies[0].colour[2], 0.8, 1e-6);
  // bodies and attributes still hold the named, coloured part from the load above, so this also
  // checks that a new load leaves no old name or colour behind.
  ASSERT_EQ(VEK_System::LoadModel(brep.path(), bodies, attributes, error), VEK_OK) << error;
  for (const VEK_System::ModelBodyAttributes& body : attributes.bodies) {
    EXPECT_TRUE(body.name.empty());
    EXPECT_FALSE(body.hasColour);
  }
}

TEST(LoadModel, SampleAssemblyGivesItsSolidsWithTheirPartsNamesAndColours) {
  const std::string path = std::string(VEK_MODELS_DIR) + "/as1-oc-214.stp";
  // The sample is optional: without it the test is skipped, not failed.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample model at " << path;
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  std::string error;
  ASSERT_EQ(VEK_System::LoadModel(path, bodies, attributes, error), VEK_OK) << error;
  EXPECT_EQ(bodies.size(), 18u);
  // A multiset keeps repeated names and ignores their order. The expected counts are 8 + 6 + 1 + 2
  // + 1 = 18, the number of bodies.
  std::multiset<std::string> names;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(KindOf(bodies[i]), eVEKBodySolid);
    EXPECT_GT(MeasureOf(bodies[i]), 0.0);
    names.insert(attributes.bodies[i].name);
    EXPECT_TRUE(attributes.bodies[i].hasColour) << i;
  }
  // Instances of one part share its name: the assembly places the nut 8 times, the bolt 6 times.
  EXPECT_EQ(names,
            (std::multiset<std::string>{"nut", "nut", "nut", "nut", "nut", "nut", "nut", "nut", "bolt", "bolt", "bolt",
                                        "bolt", "bolt", "bolt", "rod", "l-bracket", "l-bracket", "plate"}));
  // The plain reader gives the same bodies in the same order.
  std::vector<shared_ptr<IVEKTopolBody>> unnamed;
  ASSERT_EQ(VEK_System::LoadModel(path, unnamed, error), VEK_OK) << error;
  ASSERT_EQ(unnamed.size(), bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    vek_shared_array<char> a;
    vek_shared_array<char> b;
    ASSERT_EQ(bodies[i]->SaveToArray(a), VEK_OK);
    ASSERT_EQ(unnamed[i]->SaveToArray(b), VEK_OK);
    // The form of std::equal with four iterators also fails when the lengths differ.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << i;
  }
}

}  // namespace
