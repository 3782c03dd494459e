// Model files cut short or damaged: refused at once, with a reason that says what is wrong, never
// read as bodies that look whole.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// A model of several bodies made in code, as the kernel writes it (STEP or BREP by the extension):
// a block with a hole, a sphere and a cone.
std::string ModelText(const std::string& extension) {
  vek_long error = 0;
  std::vector<shared_ptr<IVEKTopolBody>> bodies =
      Combine(RealBox({0, 0, 0}, {4, 2, 1}), eVEKBooleanSubtract, {RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 3)}, error);
  bodies.push_back(RealSphere({8, 0, 0}, 1.5));
  bodies.push_back(RealCone({0, 6, 0}, {0, 0, 1}, 1, 0.25, 2));
  const TempFile file("model" + extension, "");
  std::string message;
  EXPECT_EQ(VEK_System::SaveModel(file.path(), bodies, message), VEK_OK) << message;
  return FileText(file.path());
}

// The one-line error of a model file that must be refused.
// The error of a model file that LoadModel refuses, read with the parts' names. Read without
// them, the refusal is the same but for the name of the part.
std::string Refusal(const std::string& name, const std::string& content) {
  const TempFile file(name, content);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  std::string error;
  EXPECT_EQ(VEK_System::LoadModel(file.path(), bodies, attributes, error), VEK_NOT_AVAILABLE) << name;
  EXPECT_TRUE(bodies.empty()) << name;
  EXPECT_NE(error.find(file.path()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  std::string unnamed;
  EXPECT_EQ(VEK_System::LoadModel(file.path(), bodies, unnamed), VEK_NOT_AVAILABLE) << name;
  EXPECT_EQ(unnamed, std::regex_replace(error, std::regex(" \\('[^']*'\\)"), "")) << name;
  return error;
}

TEST(CutModelFiles, AreRefusedAtOnceWithTheReason) {
  // A reader that read on past the end would run into this limit instead.
  const ReadingSettingsScope settings(VEK_System::eVEKKernelReadingIsolated, 2.0, std::uint64_t{1} << 30);
  struct Format {
    const char* extension;
    const char* lastPart;  // where the file's last part starts: a BREP file's shapes
    const char* reason;
  };
  for (const Format& format : {Format{".brep", "\nTShapes ", "BREP data"}, Format{".step", "\nDATA;", "line "}}) {
    const std::string text = ModelText(format.extension);
    const std::size_t lastPart = text.find(format.lastPart);
    // A file cut in its last line may still be whole: "+1 0" of "+1 0 ".
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    ASSERT_NE(lastPart, std::string::npos) << format.extension;
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < 8; ++i) cuts.push_back(text.size() * i / 8);
    for (std::size_t i = 0; i < 24; ++i) cuts.push_back(lastPart + (lastLine - lastPart) * i / 24);
    for (const std::size_t cut : cuts) {
      const std::string error = Refusal("cut" + std::to_string(cut) + format.extension, text.substr(0, cut));
      EXPECT_NE(error.find(format.reason), std::string::npos) << cut << " of " << text.size() << ": " << error;
    }
  }
}

// A box from (0, 0, 0) to (1, 2, 3) as the kernel writes it (STEP or BREP by the extension).
std::string BoxText(const std::string& extension) {
  const TempFile file("box" + extension, "");
  std::string message;
  EXPECT_EQ(VEK_System::SaveModel(file.path(), {RealBox({0, 0, 0}, {1, 2, 3})}, message), VEK_OK) << message;
  return FileText(file.path());
}

// The number of the entity that the first match of `pattern` refers to in its group 1.
std::string Reference(const std::string& text, const std::string& pattern) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(text, match, std::regex(pattern))) << pattern;
  return match.size() > 1 ? match[1].str() : std::string();
}

// `text` with the coordinates of point #`point` replaced.
std::string MovePoint(const std::string& text, const std::string& point, const std::string& coordinates) {
  const std::regex line("#" + point + " = CARTESIAN_POINT\\('',\\([^)]*\\)\\);");
  EXPECT_TRUE(std::regex_search(text, line)) << point;
  return std::regex_replace(text, line, "#" + point + " = CARTESIAN_POINT('',(" + coordinates + "));");
}

// The point that places the n-th plane (counted from 1) of a STEP text.
std::string PlanePoint(const std::string& text, int n) {
  std::string rest = text;
  std::string placement;
  for (int i = 0; i < n; ++i) {
    placement = Reference(rest, "= PLANE\\('',#(\\d+)\\)");
    rest = rest.substr(rest.find("= PLANE('',#" + placement) + 1);
  }
  return Reference(text, "#" + placement + " = AXIS2_PLACEMENT_3D\\('',#(\\d+),");
}

TEST(DamagedModelFiles, BodiesThatAreNotWholeAreRefusedAsDamaged) {
  const std::string box = BoxText(".step");
  const std::string frame = Reference(box, "_SHAPE_REPRESENTATION\\('',\\(#(\\d+),");
  const std::string origin = Reference(box, "#" + frame + " = AXIS2_PLACEMENT_3D\\('',#(\\d+),");
  const std::string representation = Reference(box, "#(\\d+) = ADVANCED_BREP_SHAPE_REPRESENTATION");
  const std::string related = "#99999 = SHAPE_REPRESENTATION_RELATIONSHIP('','',#" + representation + ",#" +
                              representation + ");\nENDSEC;\nEND-ISO";
  // The BREP text's last line takes its solid forward: taken reversed, the box is inside out.
  std::string insideOut = BoxText(".brep");
  insideOut[insideOut.rfind('+')] = '-';
  struct Case {
    std::string name;
    std::string text;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"far.step", MovePoint(box, origin, "-5.18E+158,0.,0."), "is damaged: its box reaches -5.18e+158"},
      {"open.step", MovePoint(box, PlanePoint(box, 1), "-5.18E+158,0.,0."), "is damaged: its box is not finite"},
      {"unclosed.step", MovePoint(box, PlanePoint(box, 2), "-5.18E+158,0.,0."),
       "is damaged: the kernel's checker finds it invalid (not closed"},
      {"cycle.step", std::regex_replace(box, std::regex("ENDSEC;\\s*END-ISO"), related),
       "its shape representations refer to each other in a cycle (#" + representation + ")"},
      {"inside_out.brep", insideOut, "body 0 is damaged: its volume is negative (-6)"},
  };
  for (const Case& c : cases) {
    const std::string error = Refusal(c.name, c.text);
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    // A body is named by its part where it has a name: the writer names the part after itself.
    const bool step = c.name.find(".step") != std::string::npos;
    EXPECT_EQ(error.find("body 0 ('Open CASCADE STEP translator 7.6 ") != std::string::npos,
              step && c.reason.find("is damaged") != std::string::npos)
        << error;
  }
}

}  // namespace
