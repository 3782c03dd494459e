// Kernel bodies from STEP and BREP files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// A BREP file with a box from (0, 0, 0) to (1, 2, 3) and, apart from it, a
// free square face of side 2 in the plane z = 0.
const char* const kBoxAndFace = R"(

CASCADE Topology V3, (c) Open Cascade
Locations 0
Curve2ds 28
1 0 0 1 0 
1 0 0 1 0 
1 3 0 0 -1 
1 0 0 0 1 
1 0 -2 1 0 
1 0 0 1 0 
1 0 0 0 -1 
1 0 0 0 1 
1 0 0 1 0 
1 0 1 1 0 
1 3 0 0 -1 
1 1 0 0 1 
1 0 -2 1 0 
1 0 1 1 0 
1 0 0 0 -1 
1 1 0 0 1 
1 0 0 0 1 
1 0 0 1 0 
1 3 0 0 1 
1 0 0 1 0 
1 0 0 0 1 
1 0 2 1 0 
1 3 0 0 1 
1 0 2 1 0 
1 0 0 0 1 
1 0 0 1 0 
1 2 0 0 1 
1 0 2 1 0 
Curves 16
1 0 0 0 0 0 1 
1 0 0 3 -0 1 0 
1 0 2 0 0 0 1 
1 0 0 0 -0 1 0 
1 1 0 0 0 0 1 
1 1 0 3 -0 1 0 
1 1 2 0 0 0 1 
1 1 0 0 -0 1 0 
1 0 0 0 1 0 -0 
1 0 0 3 1 0 -0 
1 0 2 0 1 0 -0 
1 0 2 3 1 0 -0 
1 5 0 0 -0 1 0 
1 5 0 0 1 0 -0 
1 7 0 0 -0 1 0 
1 5 2 0 1 0 -0 
Polygon3D 0
PolygonOnTriangulations 0
Surfaces 7
1 0 0 0 1 0 -0 0 0 1 0 -1 0 
1 0 0 0 -0 1 0 0 0 1 1 0 -0 
1 0 0 3 0 0 1 1 0 -0 -0 1 0 
1 0 2 0 -0 1 0 0 0 1 1 0 -0 
1 0 0 0 0 0 1 1 0 -0 -0 1 0 
1 1 0 0 1 0 -0 0 0 1 0 -1 0 
1 5 0 0 0 0 1 1 0 -0 -0 1 0 
Triangulations 0

TShapes 45
Ve
1e-07
0 0 3
0 0

0101101
*
Ve
1e-07
0 0 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  1 0 0 3
2  1 1 0 0 3
2  2 2 0 0 3
0

0101000
-45 0 +44 0 *
Ve
1e-07
0 2 3
0 0

0101101
*
Ed
 1e-07 1 1 0
1  2 0 0 2
2  3 1 0 0 2
2  4 3 0 0 2
0

0101000
-42 0 +45 0 *
Ve
1e-07
0 2 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  3 0 0 3
2  5 1 0 0 3
2  6 4 0 0 3
0

0101000
-42 0 +40 0 *
Ed
 1e-07 1 1 0
1  4 0 0 2
2  7 1 0 0 2
2  8 5 0 0 2
0

0101000
-40 0 +44 0 *
Wi

0101100
-43 0 -41 0 +39 0 +38 0 *
Fa
0  1e-07 1 0

0111000
+37 0 *
Ve
1e-07
1 0 3
0 0

0101101
*
Ve
1e-07
1 0 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  5 0 0 3
2  9 6 0 0 3
2  10 2 0 0 3
0

0101000
-35 0 +34 0 *
Ve
1e-07
1 2 3
0 0

0101101
*
Ed
 1e-07 1 1 0
1  6 0 0 2
2  11 6 0 0 2
2  12 3 0 0 2
0

0101000
-32 0 +35 0 *
Ve
1e-07
1 2 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  7 0 0 3
2  13 6 0 0 3
2  14 4 0 0 3
0

0101000
-32 0 +30 0 *
Ed
 1e-07 1 1 0
1  8 0 0 2
2  15 6 0 0 2
2  16 5 0 0 2
0

0101000
-30 0 +34 0 *
Wi

0101100
-33 0 -31 0 +29 0 +28 0 *
Fa
0  1e-07 6 0

0111000
+27 0 *
Ed
 1e-07 1 1 0
1  9 0 0 1
2  17 2 0 0 1
2  18 5 0 0 1
0

0101000
-34 0 +44 0 *
Ed
 1e-07 1 1 0
1  10 0 0 1
2  19 2 0 0 1
2  20 3 0 0 1
0

0101000
-35 0 +45 0 *
Wi

0101100
-25 0 -33 0 +24 0 +43 0 *
Fa
0  1e-07 2 0

0111000
+23 0 *
Ed
 1e-07 1 1 0
1  11 0 0 1
2  21 4 0 0 1
2  22 5 0 0 1
0

0101000
-30 0 +40 0 *
Ed
 1e-07 1 1 0
1  12 0 0 1
2  23 4 0 0 1
2  24 3 0 0 1
0

0101000
-32 0 +42 0 *
Wi

0101100
-21 0 -29 0 +20 0 +39 0 *
Fa
0  1e-07 4 0

0111000
+19 0 *
Wi

0101100
-38 0 -21 0 +28 0 +25 0 *
Fa
0  1e-07 5 0

0111000
+17 0 *
Wi

0101100
-41 0 -20 0 +31 0 +24 0 *
Fa
0  1e-07 3 0

0111000
+15 0 *
Sh

0101100
-36 0 +26 0 -22 0 +18 0 -16 0 +14 0 *
So

0100000
+13 0 *
Ve
1e-07
5 0 0
0 0

0101101
*
Ve
1e-07
5 2 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  13 0 0 2
2  25 7 0 0 2
0

0101000
+11 0 -10 0 *
Ve
1e-07
7 0 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  14 0 0 2
2  26 7 0 0 2
0

0101000
+11 0 -8 0 *
Ve
1e-07
7 2 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  15 0 0 2
2  27 7 0 0 2
0

0101000
+8 0 -6 0 *
Ed
 1e-07 1 1 0
1  16 0 0 2
2  28 7 0 0 2
0

0101000
+10 0 -6 0 *
Wi

0101100
-9 0 +7 0 +5 0 -4 0 *
Fa
0  1e-07 7 0

0101000
+3 0 *
Co

1100000
+12 0 +2 0 *

+1 0 )";

class TempFile {
 public:
  TempFile(const std::string& name, const std::string& content)
      : path_(std::filesystem::temp_directory_path() / ("vek_system_test_" + std::to_string(::getpid()) + "_" + name)) {
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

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

TEST(LoadModel, BadFilesGiveAOneLineError) {
  const TempFile garbageStep("garbage.step", "this is not a model\n#1=NOTHING;\n");
  const TempFile garbageBrep("garbage.brep", "CASCADE Topology V1\nLocations 99999999999\n");
  const TempFile emptyStep("empty.stp", "");
  const TempFile text("model.txt", std::string(kBoxAndFace));
  const std::string missing = (std::filesystem::temp_directory_path() / "vek_system_test_missing.step").string();
  for (const std::string& path : {garbageStep.path(), garbageBrep.path(), emptyStep.path(), text.path(), missing}) {
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    std::string error;
    EXPECT_EQ(VEK_System::LoadModel(path, bodies, error), VEK_NOT_AVAILABLE) << path;
    EXPECT_TRUE(bodies.empty()) << path;
    EXPECT_FALSE(error.empty()) << path;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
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
