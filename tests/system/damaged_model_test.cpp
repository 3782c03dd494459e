// Model files cut short: refused at once, with a reason that says what is wrong.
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
std::string Refusal(const std::string& name, const std::string& content) {
  const TempFile file(name, content);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  EXPECT_EQ(VEK_System::LoadModel(file.path(), bodies, error), VEK_NOT_AVAILABLE) << name;
  EXPECT_TRUE(bodies.empty()) << name;
  EXPECT_NE(error.find(file.path()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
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

}  // namespace
