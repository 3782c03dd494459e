// The enumeration's fast paths (the unions' history, the Boolean shortcuts) against the described
// path (a common Boolean for every overlap, the general Boolean for every operation), on generated
// assemblies and on the assemblies where they once parted.
#include <gtest/gtest.h>

#include <string>

#include "tests/enumeration/differential/assembly.h"
#include "tests/enumeration/differential/paths.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

using vek_differential::AssemblySpec;
using vek_differential::GroupSpec;
using vek_differential::SolidSpec;

class DifferentialEnumeration : public ::testing::Test {
 protected:
  void SetUp() override {
    VEK_System::KernelReadingSettings reading;
    reading.mode = VEK_System::eVEKKernelReadingInProcess;
    VEK_System::SetKernelReading(reading);
  }
  void TearDown() override { VEK_System::SetKernelReading(VEK_System::KernelReadingSettings()); }

  static void ExpectSamePaths(const AssemblySpec& assembly) {
    const vek_differential::CaseOutcome outcome = vek_differential::RunCase(assembly);
    if (outcome.differences.empty()) return;
    std::string text;
    for (const std::string& difference : outcome.differences) text += "\n  " + difference;
    const AssemblySpec smallest = vek_differential::Shrink(
        assembly, [](const AssemblySpec& a) { return !vek_differential::RunCase(a).differences.empty(); });
    ADD_FAILURE() << "the paths part on seed " << assembly.seed << " (" << assembly.family << "):" << text
                  << "\nsmallest assembly that still fails:\n"
                  << vek_differential::ToCode(smallest);
  }
};

SolidSpec Box(const vek_differential::Point3& min, const vek_differential::Point3& max) {
  SolidSpec s;
  s.min = min;
  s.max = max;
  return s;
}

TEST_F(DifferentialEnumeration, AssembliesWhereThePathsOncePartedGiveTheSameEntries) {
  struct Case {
    const char* name;
    std::vector<SolidSpec> solids;
  };
  const Case cases[] = {
      // A's top is split by the bar C into two parts that the simplification merges with B's top
      // into one face: each part is its own piece.
      {"a bar across the first of two flush blocks",
       {Box({0, 0, 0}, {10, 10, 5}), Box({10, 0, 0}, {20, 10, 5}), Box({-1, 4, 5}, {10, 6, 7})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssemblySpec assembly;
    assembly.family = c.name;
    assembly.solids = c.solids;
    GroupSpec all;
    for (std::size_t s = 0; s < c.solids.size(); ++s) all.bodies.push_back(static_cast<int>(s));
    assembly.groups = {all};
    assembly.touchingOnly = true;
    ExpectSamePaths(assembly);
  }
}

// The generated cases in chunks of seeds, so that the chunks run side by side and each stays well
// within a test's time.
class DifferentialSeeds : public DifferentialEnumeration, public ::testing::WithParamInterface<int> {};

constexpr int kChunks = 14;
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kSeedsPerChunk = 1;  // the kernel runs several times slower under the sanitizers
#else
constexpr std::uint64_t kSeedsPerChunk = 20;
#endif

TEST_P(DifferentialSeeds, GiveTheSameEntriesOnBothPaths) {
  const std::uint64_t first = 1 + static_cast<std::uint64_t>(GetParam()) * kSeedsPerChunk;
  for (std::uint64_t seed = first; seed < first + kSeedsPerChunk; ++seed)
    ExpectSamePaths(vek_differential::Generate(seed));
}

INSTANTIATE_TEST_SUITE_P(Chunks, DifferentialSeeds, ::testing::Range(0, kChunks));

}  // namespace
}  // namespace vek_test
