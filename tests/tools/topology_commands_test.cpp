// vekgeom inspect --faces and vekgeom split as a user runs them, on a model the test writes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// A 2 x 3 x 4 box (body 0) and a cylinder standing on z = 0 (body 1), as a BREP file.
class TopologyCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(
        VEK_System::SaveModel(model_, {RealBox({0, 0, 0}, {2, 3, 4}), RealCylinder({5, 0, 0}, {0, 0, 1}, 1, 2)}, error),
        VEK_OK)
        << error;
  }
  void TearDown() override {
    for (const std::string& path : {model_, halves_[0], halves_[1]}) std::remove(path.c_str());
  }

  const std::string model_ = TempPath("topology_model.brep");
  const std::string halves_[2] = {TempPath("half_a.step"), TempPath("half_b.BRP")};
};

TEST_F(TopologyCommandsTest, InspectFacesGivesTheRectangleOfEveryRectangularFace) {
  const Outcome json = RunVekgeom("inspect --faces --json " + model_);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json bodies = nlohmann::json::parse(json.out)["bodies"];
  ASSERT_EQ(bodies.size(), 2u);
  ASSERT_EQ(bodies[0]["planarFaces"].size(), 6u);
  std::vector<std::pair<double, double>> sizes;
  for (const nlohmann::json& face : bodies[0]["planarFaces"]) {
    const nlohmann::json& rectangle = face["rectangle"];
    ASSERT_TRUE(rectangle.is_object()) << face;
    sizes.emplace_back(rectangle["length"].get<double>(), rectangle["width"].get<double>());
    // The long side runs along one axis: its direction has one component of length 1.
    double largest = 0;
    for (const nlohmann::json& c : rectangle["direction"]) largest = std::max(largest, std::abs(c.get<double>()));
    EXPECT_DOUBLE_EQ(largest, 1.0) << face;
  }
  std::sort(sizes.begin(), sizes.end());
  const std::vector<std::pair<double, double>> expected = {{3, 2}, {3, 2}, {4, 2}, {4, 2}, {4, 3}, {4, 3}};
  EXPECT_EQ(sizes, expected);
  // The cylinder's two discs are planar but no rectangles; its side is not planar.
  ASSERT_EQ(bodies[1]["planarFaces"].size(), 2u);
  for (const nlohmann::json& face : bodies[1]["planarFaces"]) EXPECT_TRUE(face["rectangle"].is_null()) << face;

  const Outcome text = RunVekgeom("inspect --faces " + model_);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("rectangle 4 x 3, long side along"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("planar, not a rectangle"), std::string::npos) << text.out;
  // Without --faces the listing stays as it was.
  EXPECT_EQ(RunVekgeom("inspect " + model_).out.find("rectangle"), std::string::npos);
}

TEST_F(TopologyCommandsTest, SplitWritesBothHalvesOfTheBody) {
  const Outcome split =
      RunVekgeom("split " + model_ + " --body 0 --direction 0,0,2 --json --out " + halves_[0] + " " + halves_[1]);
  ASSERT_EQ(split.exitCode, 0) << split.err;
  const nlohmann::json result = nlohmann::json::parse(split.out);
  ASSERT_EQ(result["halves"].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(result["halves"][i]["file"], halves_[i]);
    EXPECT_NEAR(result["halves"][i]["volume"].get<double>(), 12.0, 1e-9);
    std::vector<shared_ptr<IVEKTopolBody>> loaded;
    std::string error;
    ASSERT_EQ(VEK_System::LoadModel(halves_[i], loaded, error), VEK_OK) << error;
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_NEAR(MeasureOf(loaded[0]), 12.0, 1e-9);
  }
  const Outcome text =
      RunVekgeom("split " + model_ + " --body 1 --direction 0,0,1 --out " + halves_[0] + " " + halves_[1]);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find(halves_[1] + ": volume"), std::string::npos) << text.out;
}

TEST_F(TopologyCommandsTest, SplitFailuresGiveOneLineAndWriteNothing) {
  const std::string out = " --out " + halves_[0] + " " + halves_[1];
  const std::string failures[] = {
      "/nonexistent/model.brep --body 0 --direction 0,0,1" + out,
      model_ + " --body 1 --direction 1,0,0" + out,  // no planar faces across x
  };
  ExpectFailuresWriteNothing("split", {failures[0], failures[1]}, halves_[0]);
  // Output files that cannot take the halves are a wrong use of the command line.
  ExpectFailuresWriteNothing("split",
                             {model_ + " --body 0 --direction 0,0,1 --out " + halves_[0] + " " + TempPath("half.stl"),
                              model_ + " --body 0 --direction 0,0,1 --out " + halves_[0] + " " + halves_[0]},
                             halves_[0], 2);
  const Outcome across = RunVekgeom("split " + failures[1]);
  EXPECT_NE(across.err.find("(result 3)"), std::string::npos) << across.err;
}

}  // namespace
