// The digest of a body's geometry: the same however the body was made, read or stored; another
// for any other geometry.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/real_bodies.h"
#include "tests/support/temp_folder.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

using Digest = std::array<unsigned char, 20>;

Digest DigestOf(const shared_ptr<IVEKTopolBody>& body) {
  Digest digest{};
  EXPECT_EQ(VEK_OK, VEK_System::DigestGeometry(body, digest));
  return digest;
}

shared_ptr<IVEKTopolBody> PlateWithHole(double x) {
  vek_long error = 0;
  const auto plate =
      Combine(RealBox({0, 0, 0}, {10, 6, 1}), eVEKBooleanSubtract, {RealCylinder({x, 3, -1}, {0, 0, 1}, 1, 3)}, error);
  return plate.size() == 1 ? plate.front() : shared_ptr<IVEKTopolBody>();
}

// The bodies of a model file written and read back, in process or in a reading child.
std::vector<shared_ptr<IVEKTopolBody>> RoundTrip(const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                                                 const std::string& file, VEK_System::eVEKKernelReading mode) {
  std::string error;
  EXPECT_EQ(VEK_OK, VEK_System::SaveModel(file, bodies, error)) << error;
  VEK_System::KernelReadingSettings reading;
  reading.mode = mode;
  VEK_System::SetKernelReading(reading);
  std::vector<shared_ptr<IVEKTopolBody>> loaded;
  EXPECT_EQ(VEK_OK, VEK_System::LoadModel(file, loaded, error)) << error;
  VEK_System::SetKernelReading(VEK_System::KernelReadingSettings());
  return loaded;
}

TEST(GeometryDigest, FollowsTheGeometryAloneHoweverTheBodyWasMadeOrRead) {
  const TempFolder folder;
  const std::vector<shared_ptr<IVEKTopolBody>> model = {PlateWithHole(3), RealSphere({20, 0, 0}, 2),
                                                        RealCylinder({0, 20, 0}, {0, 0, 1}, 2, 5)};
  for (const auto& body : model) ASSERT_TRUE(body);
  std::vector<std::vector<shared_ptr<IVEKTopolBody>>> copies = {
      {PlateWithHole(3), RealSphere({20, 0, 0}, 2), RealCylinder({0, 20, 0}, {0, 0, 1}, 2, 5)},
      RoundTrip(model, folder.Utf8File("model.brep"), VEK_System::eVEKKernelReadingInProcess),
      RoundTrip(model, folder.Utf8File("model.brep"), VEK_System::eVEKKernelReadingIsolated),
  };
  for (std::size_t c = 0; c < copies.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(model.size(), copies[c].size());
    for (std::size_t b = 0; b < model.size(); ++b) EXPECT_EQ(DigestOf(model[b]), DigestOf(copies[c][b])) << b;
  }

  // A hole moved inside the plate keeps its volume and its area; a box moved a hair, its shape.
  struct Change {
    const char* name;
    shared_ptr<IVEKTopolBody> before, after;
  };
  const Change changes[] = {
      {"a hole moved inside a plate", PlateWithHole(3), PlateWithHole(4)},
      {"a box moved by a millionth", RealBox({0, 0, 0}, {1, 1, 1}), RealBox({1e-6, 0, 0}, {1 + 1e-6, 1, 1})},
      {"a cylinder turned", RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 3), RealCylinder({0, 0, 0}, {0, 1, 0}, 1, 3)},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    EXPECT_NE(DigestOf(change.before), DigestOf(change.after));
  }
}

TEST(GeometryDigest, RefusesBodiesOfAnotherKernel) {
  Digest digest{};
  EXPECT_EQ(VEK_INVALID_ARGUMENT, VEK_System::DigestGeometry(shared_ptr<IVEKTopolBody>(), digest));
}

}  // namespace
}  // namespace vek_test
