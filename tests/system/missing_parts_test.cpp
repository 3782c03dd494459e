// STEP files that lose parts: a damaged file of which the kernel's reader makes some parts into
// no body, while it gives the rest as if the model were whole. Refused, naming the part, unless the
// caller accepts a partial model; then the rest is read and the missing parts are listed.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// An assembly as the kernel writes it: one cylinder placed twice (one part, two instances) and a
// box (a part of its own).
std::string AssemblyText() {
  const TempFile cylinders("cylinders.brep", kTwoCylinderInstances);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string message;
  EXPECT_EQ(VEK_System::LoadModel(cylinders.path(), bodies, message), VEK_OK) << message;
  bodies.push_back(RealBox({10, 10, 10}, {11, 12, 13}));
  const TempFile file("assembly.step", "");
  EXPECT_EQ(VEK_System::SaveModel(file.path(), bodies, message), VEK_OK) << message;
  return FileText(file.path());
}

// The numbers of the entities that start with `start` ("MANIFOLD_SOLID_BREP(",
// "( REPRESENTATION_RELATIONSHIP("), in the file's order.
std::vector<int> Entities(const std::string& text, const std::string& start) {
  std::vector<int> numbers;
  const std::regex statement("\n#(\\d+) = " + std::regex_replace(start, std::regex("[()]"), "\\$&"));
  for (std::sregex_iterator match(text.begin(), text.end(), statement), end; match != end; ++match)
    numbers.push_back(std::stoi((*match)[1].str()));
  return numbers;
}

// Where the statement of entity `number` lies in the text: from its '#' to its ';'.
std::pair<std::size_t, std::size_t> Statement(const std::string& text, int number) {
  const std::size_t start = text.find("\n#" + std::to_string(number) + " = ") + 1;
  EXPECT_NE(start, 0u) << number;
  return {start, text.find(';', start) + 1};
}

std::string Drop(const std::string& text, int number) {
  const auto statement = Statement(text, number);
  return text.substr(0, statement.first) + text.substr(statement.second + 1);
}

// The text with the `index`-th reference (from 0) of entity `number` made #0.
std::string ZeroReference(const std::string& text, int number, int index) {
  const auto statement = Statement(text, number);
  const std::size_t equals = text.find('=', statement.first);
  std::string body = text.substr(equals, statement.second - equals);
  const std::regex references("#\\d+");
  std::sregex_iterator reference(body.begin(), body.end(), references);
  std::advance(reference, index);
  body.replace(static_cast<std::size_t>(reference->position()), static_cast<std::size_t>(reference->length()), "#0");
  return text.substr(0, equals) + body + text.substr(statement.second);
}

// The first entity starting with `start` that comes after entity `after` in the file.
int FirstAfter(const std::string& text, const std::string& start, int after) {
  for (const int number : Entities(text, start))
    if (number > after) return number;
  ADD_FAILURE() << "no " << start << " after #" << after;
  return 0;
}

struct Read {
  vek_long result = VEK_OK;
  std::size_t bodies = 0;
  VEK_System::ModelAttributes attributes;
  std::string error;
};

Read Load(const std::string& path, bool partial, bool partNames) {
  Read read;
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::LoadModelOptions options;
  options.partial = partial;
  options.partNames = partNames;
  read.result = VEK_System::LoadModel(path, bodies, read.attributes, read.error, options);
  read.bodies = bodies.size();
  return read;
}

TEST(MissingParts, DamagedStepFilesThatLosePartsAreRefusedNamingThePart) {
  const std::string text = AssemblyText();
  const std::vector<int> solids = Entities(text, "MANIFOLD_SOLID_BREP(");
  const std::vector<int> instances = Entities(text, "NEXT_ASSEMBLY_USAGE_OCCURRENCE(");
  const std::vector<int> placements = Entities(text, "( REPRESENTATION_RELATIONSHIP(");
  ASSERT_EQ(solids.size(), 2u);
  ASSERT_EQ(instances.size(), 3u);
  ASSERT_EQ(placements.size(), 3u);
  const TempFile whole("whole.step", text);
  VEK_System::ModelAttributes attributes;
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  ASSERT_EQ(VEK_System::LoadModel(whole.path(), bodies, attributes, error), VEK_OK) << error;
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(attributes.missing.empty());
  const std::string cylinder = attributes.bodies[0].name;
  const std::string box = attributes.bodies[2].name;
  ASSERT_NE(cylinder, box);

  struct Case {
    std::string name;
    std::string text;
    std::size_t bodies;  // read partially
    std::string part;    // the first missing part
    std::string what;    // a pattern of what became of it
  };
  const std::vector<Case> cases = {
      {"a point of the solid that two instances share", Drop(text, FirstAfter(text, "VERTEX_POINT(", solids[0])), 1,
       cylinder, "its solid #" + std::to_string(solids[0]) + " gave no shape \\(#\\d+: .+\\)"},
      {"a zero in an instance's placement", ZeroReference(text, placements[0], 0), 2, cylinder,
       "its instance '1' \\(#" + std::to_string(instances[0]) + "\\) gave no shape \\(#" +
           std::to_string(placements[0]) + ": .*[Uu]nresolved reference\\)"},
      {"the solid of a representation", Drop(text, solids[1]), 2, box, "its shape representation #\\d+ gave no shape"},
      {"a face's plane, so that the solid comes apart", Drop(text, FirstAfter(text, "PLANE(", solids[1])), 3, box,
       "its solid #" + std::to_string(solids[1]) + " came apart into 5 faces"},
      {"an instance", Drop(text, instances[1]), 2, cylinder, "a placement of it \\(#\\d+\\) belongs to no instance"},
      {"a zero for the part an instance places, which is then read on its own too",
       ZeroReference(text, instances[2], 1), 4, box,
       "its instance '3' \\(#" + std::to_string(instances[2]) + "\\) names no part, so the part is also read"},
  };
  for (const VEK_System::eVEKKernelReading mode :
       {VEK_System::eVEKKernelReadingIsolated, VEK_System::eVEKKernelReadingInProcess}) {
    const ReadingSettingsScope settings(mode, 0.0, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (mode == VEK_System::eVEKKernelReadingIsolated ? ", isolated" : ", in process"));
      const TempFile file("damaged.step", c.text);
      // Refused by every LoadModel, with one error naming the part, and the missing parts listed.
      const Read named = Load(file.path(), false, true);
      EXPECT_EQ(named.result, VEK_NOT_AVAILABLE);
      EXPECT_EQ(named.bodies, 0u);
      EXPECT_TRUE(std::regex_search(named.error, std::regex("^cannot read STEP file '.*damaged.step': part '" + c.part +
                                                            "' is missing: " + c.what)))
          << named.error;
      EXPECT_EQ(named.error.find('\n'), std::string::npos) << named.error;
      ASSERT_FALSE(named.attributes.missing.empty());
      EXPECT_EQ(named.attributes.missing[0].name, c.part);
      std::string plain;
      EXPECT_EQ(VEK_System::LoadModel(file.path(), bodies, plain), VEK_NOT_AVAILABLE);
      EXPECT_EQ(plain, named.error);

      // Read partially, with or without the parts' names: the rest of the bodies, and the same list.
      for (const bool partNames : {true, false}) {
        const Read partial = Load(file.path(), true, partNames);
        EXPECT_EQ(partial.result, VEK_OK) << partial.error;
        EXPECT_EQ(partial.bodies, c.bodies);
        ASSERT_EQ(partial.attributes.missing.size(), named.attributes.missing.size());
        for (std::size_t i = 0; i < partial.attributes.missing.size(); ++i) {
          EXPECT_EQ(partial.attributes.missing[i].name, named.attributes.missing[i].name);
          EXPECT_EQ(partial.attributes.missing[i].what, named.attributes.missing[i].what);
        }
      }
    }
  }
}

TEST(MissingParts, AWholeModelReadPartiallyMissesNothing) {
  const TempFile whole("whole.step", AssemblyText());
  const Read read = Load(whole.path(), true, true);
  EXPECT_EQ(read.result, VEK_OK) << read.error;
  EXPECT_EQ(read.bodies, 3u);
  EXPECT_TRUE(read.attributes.missing.empty());
}

TEST(MissingParts, SampleAssemblyWithAPointDroppedIsRefusedNamingItsNut) {
  const std::string path = std::string(VEK_MODELS_DIR) + "/as1-oc-214.stp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample model at " << path;
  std::string text = FileText(path);
  // The first point of the nut, of which the assembly places 8.
  text = std::regex_replace(text, std::regex("\n#70 = VERTEX_POINT\\('',#71\\);"), "",
                            std::regex_constants::format_first_only);
  const TempFile file("as1-damaged.stp", text);
  const Read refused = Load(file.path(), false, true);
  EXPECT_EQ(refused.result, VEK_NOT_AVAILABLE);
  EXPECT_NE(refused.error.find("part 'nut' is missing: its solid #63 gave no shape"), std::string::npos)
      << refused.error;
  const Read partial = Load(file.path(), true, true);
  EXPECT_EQ(partial.result, VEK_OK) << partial.error;
  EXPECT_EQ(partial.bodies, 10u);
}

}  // namespace
