// Model files and body bytes that make the kernel's readers crash or loop: the host carries on.
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "tests/system/model_fixtures.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;
using VEK_System::eVEKKernelReading;
using VEK_System::eVEKKernelReadingInProcess;
using VEK_System::eVEKKernelReadingIsolated;

// Kernel reading settings for one test, the previous ones back after it.
class ReadingSettingsScope {
 public:
  ReadingSettingsScope(eVEKKernelReading mode, double cpuSeconds, std::uint64_t memoryBytes)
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

void HostHandler(int) {}

class DamagedModelFiles : public testing::TestWithParam<eVEKKernelReading> {};

TEST_P(DamagedModelFiles, CrashingAndEndlessReadsGiveCodeThreeAndTheHostCarriesOn) {
  const ReadingSettingsScope settings(GetParam(), 1.0, std::uint64_t{1} << 30);
  // The host's own crash handler is still its own afterwards.
  struct sigaction host {};
  host.sa_handler = &HostHandler;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGSEGV, &host, &before), 0);

  const TempFile crashing("crashing.step", kCrashingStep);
  const TempFile endless("endless.brep", EndlessBrep());
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{crashing.path(), "crashed (Segmentation fault)"}, Case{endless.path(), "CPU time"}}) {
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    std::string error;
    EXPECT_EQ(VEK_System::LoadModel(c.path, bodies, error), VEK_NOT_AVAILABLE) << c.path;
    EXPECT_TRUE(bodies.empty());
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }

  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGSEGV, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, &HostHandler);

  const TempFile good("box_and_face.brep", kBoxAndFace);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  EXPECT_EQ(VEK_System::LoadModel(good.path(), bodies, error), VEK_OK) << error;
  EXPECT_EQ(bodies.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BothModes, DamagedModelFiles,
                         testing::Values(eVEKKernelReadingIsolated, eVEKKernelReadingInProcess),
                         [](const testing::TestParamInfo<eVEKKernelReading>& info) {
                           return info.param == eVEKKernelReadingIsolated ? "Isolated" : "InProcess";
                         });

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(IsolatedModelReading, AReadThatWantsGigabytesFailsWithinTheChildsMemory) {
  const ReadingSettingsScope settings(eVEKKernelReadingIsolated, 20.0, std::uint64_t{256} << 20);
  const TempFile greedy("greedy.brep", kGreedyBrep);
  const long peakBefore = PeakResidentKiB();
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  EXPECT_EQ(VEK_System::LoadModel(greedy.path(), bodies, error), VEK_NOT_AVAILABLE);
  EXPECT_NE(error.find(greedy.path()), std::string::npos) << error;
  EXPECT_LT(PeakResidentKiB() - peakBefore, 256 * 1024);
}

}  // namespace
