// A model of overlapping solids enumerated as one union: the record is the kernel's union, and
// the overlap pieces of the input faces cover every face of the record.
#include <gtest/gtest.h>

#include "tests/enumeration/enumeration_fixtures.h"

namespace vek_test {
namespace {

TEST(EnumerationEndToEnd, AUnionOfOverlappingSolidsIsCoveredByTheInputFaces) {
  EnumerationFixture run;
  const auto a = run.AddPrimary(RealBox({0, 0, 0}, {10, 10, 10}));
  const auto b = run.AddPrimary(RealBox({5, 5, 5}, {15, 12, 20}));
  const auto c = run.AddPrimary(RealCylinder({12, 5, -5}, {0, 0, 1}, 3, 30));
  run.AddGroup(0, {a, b, c});
  const double box[6] = {-5, -5, -10, 20, 20, 30};
  std::copy(box, box + 6, run.box);
  ASSERT_EQ(VEK_OK, run.Enumerate());

  ASSERT_EQ(1u, run.db->Parts().records.All().size());
  const CGeometryData& record = run.Record(0);
  std::vector<shared_ptr<IVEKTopolBody>> inputs;
  for (const auto& body : {a, b, c}) {
    shared_ptr<IVEKTopolBody> kernel;
    body->GetTopolBody(kernel);
    inputs.push_back(kernel);
  }
  vek_long error = 0;
  const double unionVolume = TotalMeasure(Combine(inputs[0], eVEKBooleanUnion, {inputs[1], inputs[2]}, error));
  ASSERT_EQ(0, error);
  EXPECT_NEAR(unionVolume, TotalMeasure(run.KernelBodies(record.bodies)), 1e-6 * unionVolume);
  // The rest of the domain is kept with the first record.
  const double domainVolume = 25.0 * 25.0 * 40.0;
  EXPECT_NEAR(domainVolume - unionVolume, TotalMeasure(run.KernelBodies(record.collection)), 1e-6 * domainVolume);

  ASSERT_FALSE(record.faceNumbers.empty());
  for (vek_long number : record.faceNumbers) {
    vek_shared_array<vek_long> linked;
    ASSERT_EQ(VEK_OK, run.db->GetLinkedFaceNumbers(number, linked));
    double covered = 0.0;
    for (vek_long piece : linked) covered += run.TriangleArea(piece);
    const double area = run.TriangleArea(number);
    EXPECT_NEAR(area, covered, 1e-3 * area) << "record face " << number;
  }
  EXPECT_GT(record.maxDeviation, 0.0);
  EXPECT_TRUE(run.progress.size() > 0);
}

}  // namespace
}  // namespace vek_test
