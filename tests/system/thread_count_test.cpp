// The thread count of the kernel's work: its setting, and results that do not depend on it.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/real_bodies.h"
#include "vek/kernel_extensions.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Puts the default back whatever a test set.
class ThreadCount : public ::testing::Test {
 protected:
  // Checks the thread count's default and its setting, then unites a plate and its bolts on one
  // thread and on four and expects equal results. MakeBoltedPlate builds the input once, and Unite
  // turns each result body into plain data: saved bytes, mesh points and the origins of its faces.
  // Both runs share the same input bodies and face lists, as origins are recognised by pointer.
  // The count is put back to its default after each test, because it would otherwise stay set for
  // the next.
  void TearDown() override { VEK_System::SetThreadCount(0); }
};

int Cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  // The standard library may answer 0 when it cannot tell the number of cores; one is assumed
  // then.
  return cores > 0 ? static_cast<int>(cores) : 1;
}

TEST_F(ThreadCount, DefaultsToEveryCoreAndKeepsWhatIsSet) {
  EXPECT_EQ(VEK_System::GetThreadCount(), Cores());
  VEK_System::SetThreadCount(3);
  EXPECT_EQ(VEK_System::GetThreadCount(), 3);
  // Zero and negative numbers both mean every core, and the getter reports the real number of
  // cores, not the value that was set.
  for (const int allCores : {0, -2}) {
    VEK_System::SetThreadCount(allCores);
    EXPECT_EQ(VEK_System::GetThreadCount(), Cores()) << allCores;
  }
}

// A plate with sixteen bolts in its holes: enough faces for the kernel's parallel mode.
struct BoltedPlate {
  shared_ptr<IVEKTopolBody> plate;
  std::vector<shared_ptr<IVEKTopolBody>> bolts;
};

BoltedPlate MakeBoltedPlate() {
  BoltedPlate model;
  std::vector<shared_ptr<IVEKTopolBody>> holes;
  for (int i = 0; i < 16; ++i) {
    // The column comes from i % 4 and the row from i / 4, with centres 4 apart: i = 5 gives (6,
    // 6). The last centre is at 14, which leaves 2 to the plate's edge at 16.
    const double x = 2.0 + 4.0 * (i % 4);
    const double y = 2.0 + 4.0 * (i / 4);
    // From z = -1 to 3, so the hole goes right through the plate between 0 and 2.
    holes.push_back(RealCylinder({x, y, -1}, {0, 0, 1}, 1, 4));
    // The shaft has the hole's radius, so it touches the wall all round, and it sticks out by 0.5
    // on both sides.
    model.bolts.push_back(RealCylinder({x, y, -0.5}, {0, 0, 1}, 1, 3));
    // The head sits on the plate's top at z = 2 and is wider than the hole. Heads of radius 1.6 on
    // centres 4 apart do not touch each other.
    model.bolts.push_back(RealCylinder({x, y, 2}, {0, 0, 1}, 1.6, 0.6));
  }
  vek_long error = 0;
  const std::vector<shared_ptr<IVEKTopolBody>> plate =
      Combine(RealBox({0, 0, 0}, {16, 16, 2}), eVEKBooleanSubtract, holes, error);
  EXPECT_EQ(plate.size(), 1u);
  if (!plate.empty()) model.plate = plate.front();
  return model;
}

struct Outcome {
  std::vector<std::vector<char>> bytes;   // of each result body
  std::vector<std::vector<double>> mesh;  // points of each result body's tessellation
  std::vector<std::vector<int>> origins;  // per result face: the input face positions it came from
};

Outcome Unite(const BoltedPlate& model, const std::vector<std::vector<shared_ptr<IVEKTopolFace>>>& inputFaces) {
  Outcome outcome;
  vek_long error = 0;
  for (const auto& body : Combine(model.plate, eVEKBooleanUnion, model.bolts, error)) {
    vek_shared_array<char> bytes;
    EXPECT_EQ(body->SaveToArray(bytes), VEK_OK);
    outcome.bytes.emplace_back(bytes.begin(), bytes.end());

    shared_ptr<IVEKTopolTessellator> tessellator;
    EXPECT_EQ(body->CreateTessellator(tessellator), VEK_OK);
    bool ok = false;
    tessellator->Tessellate(ok);
    EXPECT_TRUE(ok);
    int facets = 0;
    tessellator->GetFacetCount(facets);
    std::vector<double> points;
    for (int facet = 0; facet < facets; ++facet) {
      int corners[3];
      int count = 3;
      tessellator->GetFacetVertices(facet, count, corners);
      for (const int corner : corners) {
        int point = 0;
        double xyz[3];
        tessellator->GetVertexPoint(corner, point);
        tessellator->GetPointCoordinates(point, xyz);
        // Three numbers per corner in facet order, so comparing two lists also compares the order
        // of the facets.
        points.insert(points.end(), xyz, xyz + 3);
      }
    }
    outcome.mesh.push_back(points);

    const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(body);
    for (const auto& face : FacesOf(body)) {
      bool known = false;
      vek_shared_array<shared_ptr<IVEKTopolFace>> origins;
      vek_shared_array<bool> whole;
      EXPECT_EQ(history->GetFaceOrigins(face, known, origins, whole), VEK_OK);
      // A face is written as 1000 times its input's position plus its own: face 2 of input 3
      // becomes 3002. The numbers stay distinct as long as no input has 1000 faces.
      std::vector<int> positions;
      for (const auto& origin : origins)
        for (std::size_t input = 0; input < inputFaces.size(); ++input)
          for (std::size_t f = 0; f < inputFaces[input].size(); ++f)
            if (inputFaces[input][f] == origin) positions.push_back(static_cast<int>(1000 * input + f));
      outcome.origins.push_back(positions);
    }
  }
  return outcome;
}

TEST_F(ThreadCount, UnionsAndTheirMeshesAreTheSameOnOneThreadAndOnSeveral) {
  const BoltedPlate model = MakeBoltedPlate();
  ASSERT_TRUE(model.plate);
  // The plate is input 0 and bolts[i] is input i + 1; the recorded origins rely on this order.
  std::vector<std::vector<shared_ptr<IVEKTopolFace>>> inputFaces = {FacesOf(model.plate)};
  for (const auto& bolt : model.bolts) inputFaces.push_back(FacesOf(bolt));

  VEK_System::SetThreadCount(1);
  const Outcome serial = Unite(model, inputFaces);
  VEK_System::SetThreadCount(4);
  const Outcome parallel = Unite(model, inputFaces);

  // Shafts and heads all touch the plate, so the union must be one body. This also makes front()
  // below valid.
  ASSERT_EQ(serial.bytes.size(), 1u);
  // Byte for byte: the order of faces and edges in the saved body may not depend on which thread
  // finished first.
  EXPECT_EQ(serial.bytes, parallel.bytes);
  EXPECT_EQ(serial.mesh, parallel.mesh);
  // Two empty meshes would be equal as well, so the comparison needs this check to mean something.
  EXPECT_FALSE(serial.mesh.front().empty());
  EXPECT_EQ(serial.origins, parallel.origins);
}

}  // namespace
