// An enumeration whose face data is built on several threads writes the same database file, byte
// for byte, as one built on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bodies/body_geometry.h"
#include "tests/database/database_fixtures.h"
#include "tests/enumeration/contact_models.h"
#include "tests/enumeration/enumeration_fixtures.h"
#include "tests/support/temp_folder.h"
#include "vek/system_helpers.h"

namespace {
std::atomic<std::uint32_t> g_nextGuid{1};
}  // namespace

// The GUIDs of this test program are numbered in the order they are made, so that two runs that
// make the same bodies in the same order give them the same GUIDs.
namespace guid_utils {
GUID CreateUUID() {
  GUID id = {g_nextGuid++, 0x5EED, 0x5EED, {1, 2, 3, 4, 5, 6, 7, 8}};
  return id;
}
}  // namespace guid_utils

namespace vek_test {
namespace {

std::vector<char> Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Enumerates the bodies in two groups (the second one searched for without a history) on `threads`
// threads and saves the database; the GUIDs made on the way start at `firstGuid`.
std::vector<char> EnumerateAndSave(const std::vector<shared_ptr<IVEKBody>>& bodies, int threads,
                                   std::uint32_t firstGuid, const std::string& path) {
  g_nextGuid = firstGuid;
  EnumerationFixture run;
  run.primary = bodies;
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  for (const auto& body : bodies) {
    shared_ptr<IVEKTopolBody> kernel;
    body->GetTopolBody(kernel);
    kernelBodies.push_back(kernel);
  }
  vek::UnionBox(kernelBodies).ToMinMax(run.box);
  run.AddGroup(0, std::vector<shared_ptr<IVEKBody>>(bodies.begin(), bodies.end() - 3));
  run.AddGroup(1, std::vector<shared_ptr<IVEKBody>>(bodies.end() - 3, bodies.end()));
  VEK_System::SetThreadCount(threads);
  const vek_long enumerated = run.Enumerate();
  VEK_System::SetThreadCount(0);
  EXPECT_EQ(VEK_OK, enumerated);
  EXPECT_EQ(VEK_OK, run.db->SaveToFile(vek::platform::FromUtf8(path).c_str()));
  return Bytes(path);
}

TEST(ParallelEnumeration, WritesTheFileOfTheSerialRun) {
  TempFolder folder;
  // Two rows apart from each other, which the union unites each on its own, side by side.
  std::vector<shared_ptr<IVEKTopolBody>> solids = ContactUnits(3);
  for (const auto& solid : ContactUnits(2, 30.0)) solids.push_back(solid);
  for (const auto& solid : OverlappingSolids()) solids.push_back(solid);
  std::vector<shared_ptr<IVEKBody>> bodies;
  for (const auto& solid : solids) bodies.push_back(VEK_Geometry::Instance(solid, guid_utils::CreateUUID()));

  const std::vector<char> serial = EnumerateAndSave(bodies, 1, 1000, folder.Utf8File("serial.vdb"));
  // One thread again shows that the runs themselves are repeatable.
  for (const int threads : {1, 2, 4}) {
    const std::vector<char> parallel = EnumerateAndSave(bodies, threads, 1000, folder.Utf8File("parallel.vdb"));
    ASSERT_GT(serial.size(), 1000u);
    EXPECT_TRUE(serial == parallel) << threads << " threads: " << parallel.size() << " bytes, serial " << serial.size();
  }
}

}  // namespace
}  // namespace vek_test
