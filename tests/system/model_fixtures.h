// Model files for tests: BREP texts and a temporary file that holds one.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "vek/system_helpers.h"

namespace vek_test {

// A BREP file with a box from (0, 0, 0) to (1, 2, 3) and, apart from it, a
// free square face of side 2 in the plane z = 0.
inline const char* const kBoxAndFace = R"(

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

// Two instances of one cylinder (radius 1, height 2, standing on the origin
// along z): the first in place, the second sharing its shape, turned a quarter
// about x and moved by 5 along x, so that a point (x, y, z) of the first is
// (x + 5, -z, y) of the second.
inline const char* const kTwoCylinderInstances = R"(

CASCADE Topology V3, (c) Open Cascade
Locations 1
1
              1               0               0               5 
              0 1.11022302462516e-16              -1               0 
              0               1 1.11022302462516e-16               0 
Curve2ds 6
1 0 2 1 0 
2 0 0 1 0 -0 1 1
1 6.2831853071795862 -0 0 1 
1 0 -0 0 1 
1 0 0 1 0 
2 0 0 1 0 -0 1 1
Curves 3
2 0 0 2 0 0 1 1 0 -0 -0 1 0 1
1 1 -2.4492935982947064e-16 0 0 0 1 
2 0 0 0 0 0 1 1 0 -0 -0 1 0 1
Polygon3D 0
PolygonOnTriangulations 0
Surfaces 3
2 0 0 0 0 0 1 1 0 -0 -0 1 0 1
1 0 0 2 0 0 1 1 0 -0 -0 1 0 
1 0 0 0 0 0 1 1 0 -0 -0 1 0 
Triangulations 0

TShapes 14
Ve
1e-07
1 -2.44929359829471e-16 2
0 0

0101101
*
Ed
 1e-07 1 1 0
1  1 0 0 6.28318530717959
2  1 1 0 0 6.28318530717959
2  2 2 0 0 6.28318530717959
0

0101000
+14 0 -14 0 *
Ve
1e-07
1 -2.44929359829471e-16 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  2 0 0 2
3  3 4CN 1 0 0 2
0

0101000
-14 0 +12 0 *
Ed
 1e-07 1 1 0
1  3 0 0 6.28318530717959
2  5 1 0 0 6.28318530717959
2  6 3 0 0 6.28318530717959
0

0101000
+12 0 -12 0 *
Wi

0101100
-13 0 +11 0 +10 0 -11 0 *
Fa
0  1e-07 1 0

0111000
+9 0 *
Wi

0101100
+13 0 *
Fa
0  1e-07 2 0

0111000
+7 0 *
Wi

0101100
-10 0 *
Fa
0  1e-07 3 0

0111000
-5 0 *
Sh

0101100
+8 0 +6 0 -4 0 *
So

0100000
+3 0 *
Co

1100000
+2 0 +2 1 *

+1 0 )";

// A STEP file whose dangling references make the kernel's STEP reader crash.
inline const char* const kCrashingStep = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('crash.stp','',(''),(''),'','','');
FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 1 }'));
ENDSEC;
DATA;
#12=GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION('',(#27),#865);
#14=SHAPE_REPRESENTATION_RELATIONSHIP('','',#26,#12);
#16=SHAPE_DEFINITION_REPRESENTATION(#17,#26);
#17=PRODUCT_DEFINITION_SHAPE('','',#18);
#18=PRODUCT_DEFINITION('','',#20,#19);
#26=SHAPE_REPRESENTATION('',(#557),#865);
#27=GEOMETRIC_CURVE_SET('',(#397));
#397=TRIMMED_CURVE('',#409,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.T.,.PARAMETER.);
#409=LINE('',#742,#467);
ENDSEC;
END-ISO-10303-21;
)";

// kBoxAndFace cut short inside its shapes, where the kernel's BREP reader would read on past the end.
inline std::string CutBrep() { return std::string(kBoxAndFace).substr(0, 1000); }

// A BREP file whose one curve claims 90 million poles: the reader asks for gigabytes.
inline const char* const kGreedyBrep =
    "\nCASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 1\n7 0 0 3 90000000 2 0 0 0\n";

// A file in the temporary directory, removed with the object.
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

// Kernel reading settings for one test, the previous ones back after it.
class ReadingSettingsScope {
 public:
  ReadingSettingsScope(VEK_System::eVEKKernelReading mode, double cpuSeconds, std::uint64_t memoryBytes)
      : saved_(VEK_System::GetKernelReading()) {
    VEK_System::KernelReadingSettings settings;
    settings.mode = mode;
    settings.cpuSeconds = cpuSeconds;
    settings.memoryBytes = memoryBytes;
    VEK_System::SetKernelReading(settings);
  }
  ~ReadingSettingsScope() { VEK_System::SetKernelReading(saved_); }
  ReadingSettingsScope(const ReadingSettingsScope&) = delete;
  ReadingSettingsScope& operator=(const ReadingSettingsScope&) = delete;

 private:
  VEK_System::KernelReadingSettings saved_;
};

// The whole content of a file.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// STEP text as the kernel writes it, its part named and its first solid coloured (0.2, 0.4, 0.8) as
// another program would.
inline std::string NamedColouredStep(const std::string& plain, const std::string& name) {
  std::smatch context;
  EXPECT_TRUE(std::regex_search(plain, context, std::regex("ADVANCED_BREP_SHAPE_REPRESENTATION\\([^;]*,#(\\d+)\\);")));
  std::smatch solid;
  EXPECT_TRUE(std::regex_search(plain, solid, std::regex("#(\\d+) = MANIFOLD_SOLID_BREP")));
  const std::string styles = "#900 = MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(#901),#" +
                             context[1].str() + ");\n#901 = STYLED_ITEM('',(#902),#" + solid[1].str() +
                             ");\n"
                             "#902 = PRESENTATION_STYLE_ASSIGNMENT((#903));\n"
                             "#903 = SURFACE_STYLE_USAGE(.BOTH.,#904);\n"
                             "#904 = SURFACE_SIDE_STYLE('',(#905));\n"
                             "#905 = SURFACE_STYLE_FILL_AREA(#906);\n"
                             "#906 = FILL_AREA_STYLE('',(#907));\n"
                             "#907 = FILL_AREA_STYLE_COLOUR('',#908);\n"
                             "#908 = COLOUR_RGB('',0.2,0.4,0.8);\nENDSEC;\nEND-ISO";
  const std::string named =
      std::regex_replace(plain, std::regex("PRODUCT\\('[^']*',\\s*'[^']*'"), "PRODUCT('" + name + "','" + name + "'");
  return std::regex_replace(named, std::regex("ENDSEC;\\s*END-ISO"), styles);
}

}  // namespace vek_test
