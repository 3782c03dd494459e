// The overlaps of the input faces resolved through the history of the records' unions give the
// same face table as the search with a Boolean for every overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bodies/body_geometry.h"
#include "bodies/kernel_boolean.h"
#include "database/database_parts.h"
#include "enumeration/enumeration.h"
#include "tests/enumeration/contact_models.h"
#include "tests/enumeration/enumeration_fixtures.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

// One face entry as a host sees it.
struct EntryView {
  vek_long faceKey;
  vek_long attribute;
  std::vector<vek_long> links;
  bool inputFace;  // the entry is an input face itself, not a piece of it
  double area;     // of its triangles
};

shared_ptr<IVEKTopolBody> KernelOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  body->GetTopolBody(kernel);
  return kernel;
}

double TrianglesArea(vek::FaceTable& faces, const FaceRecord& record) {
  vek_shared_array<float> positions, normals, first, second;
  if (faces.ReadTriangles(record, positions, normals, first, second) != VEK_OK) return -1.0;
  double area = 0.0;
  for (std::size_t t = 0; t + 9 <= positions.size(); t += 9) {
    const float* p = positions.data() + t;
    const double u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const double v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  return area;
}

struct Outcome {
  std::vector<EntryView> entries;
  std::size_t commonBooleans = 0;
  std::size_t sharedBlocks = 0;  // pieces whose triangles are those of the record face they cover
  double maxDeviation = 0.0;
};

// Enumerates `groups` of the primary bodies with the history used or not.
Outcome Enumerate(const std::vector<shared_ptr<IVEKBody>>& primary,
                  const std::vector<std::vector<shared_ptr<IVEKBody>>>& groups, const std::vector<vek_long>& kinds,
                  bool useFaceHistory) {
  EnumerationFixture run;
  run.primary = primary;
  for (std::size_t g = 0; g < groups.size(); ++g) run.AddGroup(kinds[g], groups[g]);
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  for (const auto& body : primary) kernelBodies.push_back(KernelOf(body));
  vek::UnionBox(kernelBodies).ToMinMax(run.box);
  EnumerationInput input;
  input.primaryBodies = Array(run.primary);
  input.groups = Array(run.groups);
  run.db->SetEnumerationInput(input, run.box);

  Outcome outcome;
  vek::EnumerationEvents events;
  vek::EnumerationOptions options;
  options.useFaceHistory = useFaceHistory;
  {
    // The observer sees the Booleans of the calling thread: no others may run any.
    VEK_System::SetThreadCount(1);
    vek::ScopedBooleanObserver observer(
        [&](const shared_ptr<IVEKTopolBody>&, vek_long operation, const vek_shared_array<shared_ptr<IVEKTopolBody>>&) {
          if (operation == eVEKBooleanCommon) ++outcome.commonBooleans;
        });
    EXPECT_EQ(VEK_OK, vek::RunEnumeration(run.db->Parts(), events, options));
    VEK_System::SetThreadCount(0);
  }
  vek::DatabaseParts& parts = run.db->Parts();
  std::vector<const IVEKTopolFace*> inputFaces;
  for (const auto& body : primary)
    for (const auto& face : FacesOf(KernelOf(body))) inputFaces.push_back(face.get());
  for (const FaceEntry& entry : parts.faces.Entries()) {
    EntryView view{entry.faceKey, entry.record->attribute, entry.record->linkedFaceNumbers,
                   std::count(inputFaces.begin(), inputFaces.end(), entry.face.get()) != 0,
                   TrianglesArea(parts.faces, *entry.record)};
    outcome.entries.push_back(view);
  }
  for (const FaceEntry& entry : parts.faces.Entries()) {
    if (entry.record->attribute < 0 || entry.record->linkedFaceNumbers.size() != 1) continue;
    const FaceEntry& covered = parts.faces.Find(entry.record->linkedFaceNumbers.front());
    if (covered.record && covered.record != entry.record && covered.record->position == entry.record->position)
      ++outcome.sharedBlocks;
  }
  for (const auto& record : parts.records.All())
    outcome.maxDeviation = std::max(outcome.maxDeviation, record->maxDeviation);
  return outcome;
}

// The same entries; returns how many the history entered as the input face itself where the search
// entered a piece of the same area.
std::size_t ExpectSameEntries(const Outcome& history, const Outcome& search) {
  std::size_t wholeByHistory = 0;
  EXPECT_EQ(search.entries.size(), history.entries.size());
  if (search.entries.size() != history.entries.size()) return wholeByHistory;
  for (std::size_t n = 0; n < search.entries.size(); ++n) {
    const EntryView& a = history.entries[n];
    const EntryView& b = search.entries[n];
    EXPECT_EQ(b.faceKey, a.faceKey) << "face number " << n;
    EXPECT_EQ(b.attribute, a.attribute) << "face number " << n;
    EXPECT_EQ(b.links, a.links) << "face number " << n;
    // The Boolean rebuilds the piece's surface, and the area of a piece that is the whole input
    // face may then miss the input face's area by more than their equality allows; the history
    // knows that the piece is the whole face.
    if (b.inputFace != a.inputFace) {
      EXPECT_TRUE(a.inputFace) << "face number " << n;
      ++wholeByHistory;
    }
    // Both are meshes of one region at one chord tolerance.
    EXPECT_NEAR(b.area, a.area, 0.01 * b.area + 1e-9) << "face number " << n;
  }
  return wholeByHistory;
}

std::vector<shared_ptr<IVEKBody>> Wrap(const std::vector<shared_ptr<IVEKTopolBody>>& kernelBodies) {
  std::vector<shared_ptr<IVEKBody>> bodies;
  for (const auto& kernel : kernelBodies) {
    EXPECT_TRUE(kernel);
    bodies.push_back(VEK_Geometry::Instance(kernel, guid_utils::CreateUUID()));
  }
  return bodies;
}

TEST(FaceHistoryResolution, UnitedModelsGetTheSearchsEntriesWithoutACommonBoolean) {
  struct Case {
    const char* name;
    std::vector<shared_ptr<IVEKTopolBody>> solids;
    std::size_t fewestSearchBooleans;  // the search needs more than this many
    std::size_t fewestSharedBlocks;    // the history shares more than this many
  };
  // Two rows apart from each other, which the union unites each on its own.
  std::vector<shared_ptr<IVEKTopolBody>> rows = ContactUnits(2);
  for (const auto& solid : ContactUnits(1, 30.0)) rows.push_back(solid);
  const Case cases[] = {
      {"contact assembly", rows, 10, 10},
      // The union of one body is the body itself: each of its faces is its own.
      {"one body", {Drilled(RealBox({0, 0, 0}, {20, 10, 4}), {5, 5, -1}, {0, 0, 1}, 1.5, 6)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<shared_ptr<IVEKBody>> bodies = Wrap(c.solids);
    const Outcome history = Enumerate(bodies, {bodies}, {0}, true);
    const Outcome search = Enumerate(bodies, {bodies}, {0}, false);
    EXPECT_EQ(0u, ExpectSameEntries(history, search));
    EXPECT_GT(search.commonBooleans, c.fewestSearchBooleans);
    EXPECT_EQ(0u, history.commonBooleans);
    // A piece that is a whole record face is not tessellated again.
    EXPECT_GT(history.sharedBlocks, c.fewestSharedBlocks);
    EXPECT_EQ(0u, search.sharedBlocks);
  }
}

TEST(FaceHistoryResolution, FacesTheUnionDidNotSeeAreStillSearchedFor) {
  // The cylinder is in no union of record 0, and record 1 is no union: the search resolves those.
  const std::vector<shared_ptr<IVEKBody>> bodies = Wrap(OverlappingSolids());
  const Outcome history = Enumerate(bodies, {{bodies[0], bodies[1]}, {bodies[2]}}, {0, 1}, true);
  const Outcome search = Enumerate(bodies, {{bodies[0], bodies[1]}, {bodies[2]}}, {0, 1}, false);
  EXPECT_EQ(0u, ExpectSameEntries(history, search));
  EXPECT_GT(history.commonBooleans, 0u);
  EXPECT_LT(history.commonBooleans, search.commonBooleans);
}

TEST(FaceHistoryResolution, KindZeroRecordsOfSeveralGroupsGetTheSearchsEntries) {
  // Each kind-0 record unites the first group's bodies with the box-clipped bodies of the next ones:
  // the history speaks for the first group's faces, the search for the clipped ones.
  const std::vector<shared_ptr<IVEKBody>> bodies = Wrap(OverlappingSolids());
  const std::vector<std::vector<shared_ptr<IVEKBody>>> groups = {{bodies[0]}, {bodies[1]}, {bodies[2]}};
  const Outcome history = Enumerate(bodies, groups, {0, 0, 0}, true);
  const Outcome search = Enumerate(bodies, groups, {0, 0, 0}, false);
  EXPECT_EQ(0u, ExpectSameEntries(history, search));
  EXPECT_LT(history.commonBooleans, search.commonBooleans);
}

TEST(FaceHistoryResolution, AModelFileGetsTheSearchsEntries) {
  const std::string path = std::string(VEK_MODELS_DIR) + "/as1-oc-214.stp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a Boolean for every overlap of a whole model takes minutes under the sanitizers";
#endif
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  std::string error;
  ASSERT_EQ(VEK_OK, VEK_System::LoadModel(path, kernelBodies, error)) << error;
  const std::vector<shared_ptr<IVEKBody>> bodies = Wrap(kernelBodies);
  const Outcome history = Enumerate(bodies, {bodies}, {0}, true);
  const Outcome search = Enumerate(bodies, {bodies}, {0}, false);
  ExpectSameEntries(history, search);
  EXPECT_LT(history.commonBooleans, search.commonBooleans);
}

}  // namespace
}  // namespace vek_test
