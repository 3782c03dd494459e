// The adaptive driver on the scriptable fake kernel: coarsening, failures, settings, messages and
// what reaches each container.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>

#include "object_model/module_log.h"
#include "tessellation/tessellation_driver.h"
#include "tests/support/fake_kernel.h"
#include "tests/tessellation/tess_test_support.h"

namespace {

using tess_test::Impl;
using tess_test::LogCapture;
using testing::ElementsAre;
using vek_test::FakeBody;
using vek_test::MakeFakeBody;

constexpr double kModelSize = 10.0;
constexpr double kStart = 0.0025;      // 0.025 % of the model size
constexpr double kFineStart = 0.0005;  // 0.005 % of the model size

// The returned block carries no tolerance setting and no monitor unless a test adds them. Either
// one is attached as a raw address, so the object behind it must outlive the run.
TessellationParameters Parameters(bool fine = false) {
  TessellationParameters parameters;
  parameters.modelSize = kModelSize;
  parameters.fine = fine;
  return parameters;
}

// The mode numbers select what a run fills. Tessellation mode 0 asks for no triangles, 1 for
// triangles and 2 for triangles with normals. Face mode 0 fills the body-level buffers and 2 makes
// one record per face. With facetNormals at 1, a triangle has one normal instead of three.
shared_ptr<IVEKTessData> Data(int tessellationMode, int faceMode, int facetNormals = 0) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(tessellationMode);
  data->SetFaceMode(faceMode);
  data->SetFacetNormals(facetNormals);
  return data;
}

// One run over the bodies; the parameters become those the run left.
bool TessellateList(TessellationParameters& parameters, const std::vector<shared_ptr<FakeBody>>& bodies,
                    const shared_ptr<IVEKTessData>& data, CBodyTesselation* collector = nullptr) {
  // The handles are copied into a list of the interface type, so the caller keeps its FakeBody
  // handles and can read their scripts after the run.
  std::list<shared_ptr<IVEKTopolBody>> list(bodies.begin(), bodies.end());
  TessellationDriver driver(parameters, data.get(), collector);
  const bool done = driver.TessellateBodyList(list);
  // The block handed back holds the tolerance and monitor pointer as the run left them. A test
  // that runs again therefore assigns a fresh Parameters() first instead of reusing what came
  // back.
  parameters = driver.Parameters();
  return done;
}

// The factors arrive by value, so they can be scaled in place. With kStart and {1, 2, 4, 8, 16}
// the result is 0.0025, 0.005, 0.01, 0.02 and 0.04.
std::vector<double> Scaled(double start, std::vector<double> factors) {
  for (double& f : factors) f *= start;
  return factors;
}

void ExpectTolerances(const std::vector<double>& actual, const std::vector<double>& expected) {
  // The size check must come first, because the loop indexes both vectors by the size of one. A
  // failing ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "try " << i;
}

// Cancels at the first question and keeps the stage of each call, so a test can tell both how
// often the driver asked and at which point.
struct CancelAlways : ITessellationMonitor {
  bool IsCancelled(int stage) override {
    ++calls;
    stages.push_back(stage);
    return true;
  }
  int calls = 0;
  std::vector<int> stages;
};

// Each row is a start tolerance for model size 10. In mode 1 the larger of setting and default
// wins: 0.01 beats 0.0025, but 0.001 does not. In mode 0 a setting of 0.02 is taken as it is,
// while 0 falls back to the default. An unknown mode such as 7 is ignored, even with a tolerance
// of 0.5.
TEST(ChordToleranceTest, FollowsModelSizeFineModeAndTheSetting) {
  struct Case {
    bool fine;
    int mode;
    double settingTolerance;
    bool withSetting;
    double expected;
  };
  const Case cases[] = {
      {false, 0, 0.0, false, 0.0025},  {true, 0, 0.0, false, 0.0005}, {false, 1, 0.01, true, 0.01},
      {false, 1, 0.001, true, 0.0025}, {false, 0, 0.02, true, 0.02},  {false, 0, 0.0, true, 0.0025},
      {false, 7, 0.5, true, 0.0025},
  };
  for (const Case& c : cases) {
    // Declared before the driver because the parameters keep its address; it has to live until the
    // tolerance has been read.
    ToleranceSetting setting{c.mode, c.settingTolerance};
    TessellationParameters parameters = Parameters(c.fine);
    if (c.withSetting) parameters.toleranceSetting = &setting;
    // Neither output is needed here, since computing the tolerance reads the parameters alone.
    TessellationDriver driver(parameters, nullptr, nullptr);
    driver.ComputeChordTolerance();
    EXPECT_NEAR(driver.Parameters().chordTolerance, c.expected, 1e-15)
        << c.fine << " " << c.mode << " " << c.settingTolerance;
  }
}

TEST(AdaptiveTessellationTest, TooManyFacetsCoarsenFourTimesAndTheFifthTryIsAccepted) {
  LogCapture log;
  const shared_ptr<FakeBody> body = MakeFakeBody(2);
  // One facet above the limit of 200000, whatever the attempt, so coarsening never helps and the
  // loop has to end by its own count of tries.
  body->script->facetCount = [](int) { return 200001; };
  TessellationParameters parameters = Parameters();
  const shared_ptr<IVEKTessData> data = Data(1, 0);
  EXPECT_TRUE(TessellateList(parameters, {body}, data));
  ExpectTolerances(body->script->surfaceTolerances, Scaled(kStart, {1, 2, 4, 8, 16}));
  // The tries are numbered from 0. Tries 0 to 3 are rejected with this message, and try 4 is kept
  // although its count is just as high, which gives five tolerances but four messages.
  EXPECT_EQ(log.Count(L"count>200000 && iTry<4; iBody = 0\n"), 4);
  EXPECT_EQ(log.lines.size(), 4u);
  for (int severity : log.severities) EXPECT_EQ(severity, eVEKLogDiagnostic);
  EXPECT_EQ(log.callers[0], reinterpret_cast<const void*>(&vek::LogMessage));
  // Three vertices per facet of a single try: the rejected tries must leave nothing in the
  // buffers.
  EXPECT_EQ(data->GetVertexCount(), 3 * 200001);
}

// The limit in fine mode is 200000 for the first try and 400000 for later ones. A count of 250000
// is therefore rejected once and accepted at the second try, 500000 goes on to the fifth try, and
// 150000 passes at once.
TEST(AdaptiveTessellationTest, FineModeCoarsensByFiveWithoutMessages) {
  struct Case {
    std::vector<int> counts;  // facets per try; the last repeats
    std::vector<double> factors;
  };
  const Case cases[] = {
      {{250000}, {1, 5}},
      {{500000, 500000, 300000}, {1, 5, 25}},
      {{500000}, {1, 5, 25, 125, 625}},
      {{150000}, {1}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const shared_ptr<FakeBody> body = MakeFakeBody(1);
    // The lambda captures its own copy, so the script does not depend on the table row it came
    // from.
    const std::vector<int> counts = c.counts;
    body->script->facetCount = [counts](int attempt) {
      // The attempt number is clamped to the last index, so a row with one count answers every
      // try. For {500000, 500000, 300000}, attempt 2 and any later one give 300000.
      return counts[std::min<std::size_t>(static_cast<std::size_t>(attempt), counts.size() - 1)];
    };
    TessellationParameters parameters = Parameters(true);
    CBodyTesselation collector;
    collector.withNormals = false;
    // The data container is null here: a collector alone is enough reason for the driver to
    // tessellate.
    EXPECT_TRUE(TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector));
    ExpectTolerances(body->script->surfaceTolerances, Scaled(kFineStart, c.factors));
    // Coarsening in fine mode is silent, unlike the normal mode, which logs a message for each
    // rejected try.
    EXPECT_TRUE(log.lines.empty());
    // The collector reports the tolerance of the accepted try, for example 0.0005 * 625 = 0.3125
    // after four rejections.
    EXPECT_NEAR(collector.chordTolerance, kFineStart * c.factors.back(), 1e-12);
  }
}

TEST(AdaptiveTessellationTest, AKernelThatMayStopIsToldTheCountAboveWhichEachTryIsCoarsened) {
  // Each case runs on a kernel that stops a tessellation just past its limit and on one that
  // always finishes: the tries and messages are the same, and the limits are those of the tries.
  struct Case {
    bool fine;
    bool fixed;
    std::vector<int> counts;  // facets per try when finished; the last repeats
    std::vector<double> factors;
    // The limit passed to the kernel with each try. A 0 means no limit: it is given on the fifth
    // try, whose result is kept whatever its count, and throughout for a fixed tolerance. Telling
    // the kernel a limit there would let it cut short a result that the driver means to keep.
    std::vector<int> limits;
  };
  const Case cases[] = {
      {false, false, {200001}, {1, 2, 4, 8, 16}, {200000, 200000, 200000, 200000, 0}},
      {false, false, {900000, 150000}, {1, 2}, {200000, 200000}},
      {true, false, {250000}, {1, 5}, {200000, 400000}},
      {true, false, {500000}, {1, 5, 25, 125, 625}, {200000, 400000, 400000, 400000, 0}},
      {true, false, {150000}, {1}, {200000}},
      {false, true, {900000}, {1}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<double>> tolerances;
    std::vector<std::size_t> messages;
    // The order matters below: entry 0 of both vectors comes from the kernel that always finishes,
    // entry 1 from the one that may stop.
    for (const bool offers : {false, true}) {
      // A new capture for each run keeps the message counts of the two kernels apart.
      LogCapture log;
      const shared_ptr<FakeBody> body = MakeFakeBody(1);
      body->script->offersFacetLimit = offers;
      const std::vector<int> counts = c.counts;
      body->script->facetCount = [counts](int attempt) {
        return counts[std::min<std::size_t>(static_cast<std::size_t>(attempt), counts.size() - 1)];
      };
      // Mode 0 with tolerance 0 fixes the tolerance without choosing one. The start value still
      // comes from the model size, but the facet count no longer coarsens it.
      ToleranceSetting setting{0, 0.0};
      TessellationParameters parameters = Parameters(c.fine);
      if (c.fixed) parameters.toleranceSetting = &setting;
      const shared_ptr<IVEKTessData> data = Data(1, 0);
      TessellateList(parameters, {body}, data);
      tolerances.push_back(body->script->surfaceTolerances);
      messages.push_back(log.lines.size());
      // The expected limits apply to a kernel that offers the facility, so the other run is not
      // checked for them.
      if (offers) {
        EXPECT_EQ(body->script->facetLimits, c.limits) << c.counts[0];
      }
    }
    // The finishing kernel is compared with the table and the stopping kernel with the finishing
    // one, so an early stop may save work but must not change the sequence of tries.
    ExpectTolerances(tolerances[0], Scaled(c.fine ? kFineStart : kStart, c.factors));
    ExpectTolerances(tolerances[1], tolerances[0]);
    EXPECT_EQ(messages[1], messages[0]);
  }
}

// The count of 200001 would be coarsened without a setting. The mere presence of a mode 0 setting,
// even one with tolerance 0, makes the driver accept the first try.
TEST(AdaptiveTessellationTest, AFixedToleranceIsNotCoarsenedForTheFacetCount) {
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  body->script->facetCount = [](int) { return 200001; };
  ToleranceSetting setting{0, 0.0};
  TessellationParameters parameters = Parameters();
  parameters.toleranceSetting = &setting;
  CBodyTesselation collector;
  collector.withNormals = false;
  TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector);
  ExpectTolerances(body->script->surfaceTolerances, {kStart});
}

TEST(AdaptiveTessellationTest, ATessellatorThatAlwaysThrowsGivesEmptyRecordsAndRestoresTheTolerance) {
  LogCapture log;
  const shared_ptr<FakeBody> body = MakeFakeBody(3);
  body->script->throwOnTessellate = true;
  TessellationParameters parameters = Parameters();
  const shared_ptr<IVEKTessData> data = Data(2, 2);
  EXPECT_TRUE(TessellateList(parameters, {body}, data));
  ExpectTolerances(body->script->surfaceTolerances, Scaled(kStart, {1, 2, 4, 8, 16}));
  EXPECT_EQ(log.Count(L"pTess->Tessellate Failed or Crashed; iBody = 0\n"), 5);
  EXPECT_EQ(log.Count(L"pTess==NULL; iBody = 0\n"), 1);
  for (int face = 0; face < 3; ++face)
    EXPECT_EQ(log.Count(L"GetFaceFacets return 0; iBody = 0; iFace = " + std::to_wstring(face) + L"\n"), 1);
  // The total of nine rules out further messages. The texts about a face or body having no
  // triangles, which the body-level buffers produce, do not appear when each face has its own
  // record.
  EXPECT_EQ(log.lines.size(), 5u + 1u + 3u);
  EXPECT_NEAR(parameters.chordTolerance, kStart, 1e-15);
  // The face records are made even though nothing was tessellated, so record indexes still match
  // the body's faces. The records are empty and own no vertex buffer.
  ASSERT_EQ(data->GetFaceCount(), 3);
  for (int face = 0; face < 3; ++face) {
    EXPECT_EQ(data->GetFaceData(face)->GetVertexCount(), 0);
    EXPECT_EQ(data->GetFaceData(face)->GetVertices(), nullptr);
  }
}

// A refusal before tessellation uses up a try just like a failed tessellation, otherwise a kernel
// that keeps refusing would hold the loop forever. An exception from creation is different: it
// ends the tries at once, hence 1 instead of 5.
TEST(AdaptiveTessellationTest, TriesThatTheKernelDeclinesAreCountedSoTheLoopEnds) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*script)(vek_test::TessellationScript&);
    int created;
  };
  const Case cases[] = {
      {"creation refused", [](vek_test::TessellationScript& s) { s.createResult = VEK_NOT_AVAILABLE; }, 5},
      {"null tessellator", [](vek_test::TessellationScript& s) { s.createNull = true; }, 5},
      {"normals refused", [](vek_test::TessellationScript& s) { s.computeNormalsResult = VEK_NOT_AVAILABLE; }, 5},
      {"tolerance refused", [](vek_test::TessellationScript& s) { s.toleranceResult = VEK_NOT_AVAILABLE; }, 5},
      {"creation throws", [](vek_test::TessellationScript& s) { s.throwOnCreate = true; }, 1},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const shared_ptr<FakeBody> body = MakeFakeBody(1);
    c.script(*body->script);
    TessellationParameters parameters = Parameters();
    const shared_ptr<IVEKTessData> data = Data(2, 0);
    EXPECT_TRUE(TessellateList(parameters, {body}, data)) << c.name;
    // This counts the requests rather than usable objects, since the rows that refuse creation or
    // return null also reach 5.
    EXPECT_EQ(body->script->tessellatorsCreated, c.created) << c.name;
    // The tries end before the tessellate step in every row, so the failures come from the setup
    // calls alone.
    EXPECT_EQ(body->script->tessellations, 0) << c.name;
    EXPECT_EQ(log.Count(L"pTess==NULL; iBody = 0\n"), 1) << c.name;
    EXPECT_EQ(log.Count(L"Body has no triangles; iBody = 0\n"), 1) << c.name;
    EXPECT_NEAR(parameters.chordTolerance, kStart, 1e-15) << c.name;
  }
}

TEST(AdaptiveTessellationTest, AFailedFacetCountGivesTheBodyUp) {
  LogCapture log;
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  // A count of 0 is not retried with a coarser tolerance: a single tessellation is made and the
  // body is given up.
  body->script->facetCount = [](int) { return 0; };
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {body}, Data(1, 0));
  EXPECT_EQ(body->script->tessellations, 1);
  // The order follows the run: first the count fails, then the missing tessellator is noted, then
  // the faces are walked without one, and last the body is found empty.
  EXPECT_THAT(log.lines,
              ElementsAre(L"pTess->GetFacetCount return 0; iBody = 0\n", L"pTess==NULL; iBody = 0\n",
                          L"GetFaceFacets return 0; iBody = 0; iFace = 0\n",
                          L"Face has no triangles; iBody = 0; iFace = 0\n", L"Body has no triangles; iBody = 0\n"));
}

// The facet count's result code is not what decides: a count above 0 still records the tolerance
// of a setting in mode 1; without such a setting the body is given up.
TEST(AdaptiveTessellationTest, AFailedFacetCountWithACountStillRecordsTheToleranceInModeOne) {
  LogCapture log;
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  // Count and result code disagree on purpose: a usable count of 10 comes with a failure code.
  body->script->facetCount = [](int) { return 10; };
  body->script->facetCountResult = VEK_NOT_AVAILABLE;
  ToleranceSetting setting{1, 0.0};
  TessellationParameters parameters = Parameters();
  parameters.toleranceSetting = &setting;
  CBodyTesselation collector;
  TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector);
  // The setting started at 0 and was raised to the tolerance of this try, 0.0025, despite the
  // failure code.
  EXPECT_NEAR(setting.tolerance, kStart, 1e-15);
  EXPECT_EQ(log.Count(L"pTess->GetFacetCount return 0; iBody = 0\n"), 1);
  EXPECT_EQ(log.Count(L"pTess==NULL; iBody = 0\n"), 0);

  // The same body again, now without a setting. The log capture is still the first one, so the
  // counts below cover both runs; the pTess message rises from 0 to 1 through this second run.
  parameters = Parameters();
  const shared_ptr<IVEKTessData> data = Data(1, 0);
  TessellateList(parameters, {body}, data);
  EXPECT_EQ(data->GetVertexCount(), 0);
  EXPECT_EQ(log.Count(L"pTess==NULL; iBody = 0\n"), 1);
}

// The first body has 250000 facets at 0.0025 and 10 at 0.005, so 0.005 is the coarsest tolerance
// needed. The run writes it back into the setting, which makes mode 1 a measuring pass: the
// collector receives the tolerance but no face records.
TEST(AdaptiveTessellationTest, ASettingInModeOneRecordsTheCoarsestToleranceAndKeepsNoTriangles) {
  const shared_ptr<FakeBody> first = MakeFakeBody(2);
  first->script->facetCount = [](int attempt) { return attempt == 0 ? 250000 : 10; };
  const shared_ptr<FakeBody> second = MakeFakeBody(2);
  second->script->facetCount = [](int) { return 10; };
  {
    ToleranceSetting setting{1, 0.0};
    TessellationParameters parameters = Parameters();
    parameters.toleranceSetting = &setting;
    CBodyTesselation collector;
    TessellateList(parameters, {first, second}, shared_ptr<IVEKTessData>(), &collector);
    EXPECT_NEAR(setting.tolerance, 2 * kStart, 1e-15);
    EXPECT_NEAR(collector.chordTolerance, 2 * kStart, 1e-15);
    EXPECT_TRUE(collector.faces.empty());
  }
  {
    // A start value above every body's tolerance stays.
    ToleranceSetting setting{1, 0.5};
    TessellationParameters parameters = Parameters();
    parameters.toleranceSetting = &setting;
    CBodyTesselation collector;
    // The second body can be used again because its facet count ignores the attempt number. Here
    // the run also starts from 0.5, since mode 1 takes the larger of setting and default.
    TessellateList(parameters, {second}, shared_ptr<IVEKTessData>(), &collector);
    EXPECT_DOUBLE_EQ(setting.tolerance, 0.5);
    EXPECT_DOUBLE_EQ(collector.chordTolerance, 0.5);
    EXPECT_TRUE(collector.faces.empty());
  }
}

TEST(AdaptiveTessellationTest, ASecondBodyStartsFromTheToleranceTheFirstEndedWith) {
  const shared_ptr<FakeBody> first = MakeFakeBody(1);
  first->script->facetCount = [](int attempt) { return attempt < 2 ? 300000 : 10; };
  const shared_ptr<FakeBody> second = MakeFakeBody(1);
  TessellationParameters parameters = Parameters();
  const shared_ptr<IVEKTessData> data = Data(1, 0);
  TessellateList(parameters, {first, second}, data);
  ExpectTolerances(first->script->surfaceTolerances, Scaled(kStart, {1, 2, 4}));
  ExpectTolerances(second->script->surfaceTolerances, {4 * kStart});
  // The second body keeps the fake's default of 2 facets, so the two bodies give 12 triangles and
  // 36 vertices.
  EXPECT_EQ(data->GetVertexCount(), 3 * (10 + 2));
}

TEST(AdaptiveTessellationTest, ACancelledListReturnsSuccessAndChangesNothing) {
  const shared_ptr<FakeBody> body = MakeFakeBody(2);
  CancelAlways monitor;
  TessellationParameters parameters = Parameters();
  parameters.monitor = &monitor;
  const shared_ptr<IVEKTessData> data = Data(2, 2);
  // Outlines are asked for as well, so that the empty container below shows the cancel stopped
  // them too.
  data->SetOutlineMode(1);
  // Cancelling is not reported as a failure. A caller that needs to know must ask its own monitor.
  EXPECT_TRUE(TessellateList(parameters, {body}, data));
  EXPECT_EQ(monitor.calls, 1);
  EXPECT_THAT(monitor.stages, ElementsAre(0));
  EXPECT_EQ(body->script->tessellatorsCreated, 0);
  EXPECT_FALSE(data->HasData());
  // The run clears the monitor in the parameters it leaves, so a caller that reuses them must
  // attach its monitor again.
  EXPECT_EQ(parameters.monitor, nullptr);
}

TEST(AdaptiveTessellationTest, AMonitorThatCancelsLaterBodiesSkipsThemUncounted) {
  struct CancelSecondBody : ITessellationMonitor {
    bool IsCancelled(int) override { return ++calls == 3; }  // list start, first body, second body
    int calls = 0;
  } monitor;
  LogCapture log;
  std::vector<shared_ptr<FakeBody>> bodies = {MakeFakeBody(1), MakeFakeBody(1), MakeFakeBody(1)};
  // A count of 0 makes a body log its index, which is how the test sees the number the driver gave
  // it.
  bodies[0]->script->facetCount = [](int) { return 0; };
  bodies[2]->script->facetCount = [](int) { return 0; };
  TessellationParameters parameters = Parameters();
  parameters.monitor = &monitor;
  TessellateList(parameters, bodies, Data(1, 0));
  EXPECT_EQ(bodies[1]->script->tessellatorsCreated, 0);
  // The third body is the run's second: its index is 1.
  EXPECT_EQ(log.Count(L"pTess->GetFacetCount return 0; iBody = 1\n"), 1);
}

// Facet 1 of 0, 1 and 2 reports four vertices. It is left out and its vertex count logged, while
// the facets around it stay: two triangles, 6 vertices.
TEST(FaceCollectionTest, AFourVertexFacetIsSkippedWithItsCount) {
  LogCapture log;
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  body->script->facetCount = [](int) { return 3; };
  body->script->verticesOfFacet = [](int facet) { return facet == 1 ? 4 : 3; };
  TessellationParameters parameters = Parameters();
  const shared_ptr<IVEKTessData> data = Data(1, 0);
  TessellateList(parameters, {body}, data);
  EXPECT_THAT(log.lines, ElementsAre(L"fin_count=4\n"));
  EXPECT_EQ(data->GetVertexCount(), 6);
}

// Fake facet f has its corners at (f, corner, 0).
void ExpectWholeTriangles(const float* vertices, int vertexCount, const std::vector<int>& facets) {
  // Stops before the buffer is read if the size is wrong, which also covers a null buffer when
  // triangles were expected.
  ASSERT_EQ(vertexCount, 3 * static_cast<int>(facets.size()));
  for (std::size_t t = 0; t < facets.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      // A triangle takes 9 floats, three for each corner. With facets {0, 2}, corner 2 of triangle
      // 1 starts at 9 + 6 = 15: float 15 must be 2 for the facet and float 16 must be 2 for the
      // corner.
      EXPECT_FLOAT_EQ(vertices[9 * t + 3 * k], static_cast<float>(facets[t])) << "triangle " << t;
      EXPECT_FLOAT_EQ(vertices[9 * t + 3 * k + 1], static_cast<float>(k)) << "triangle " << t;
    }
}

// Failing at corner 1 or 2 matters most, because by then the facet's earlier corners have been
// read. Leftovers from them would shift all later triangles, in the vertices or in the normals.
TEST(FaceCollectionTest, AFacetWhoseVertexOrNormalQueryFailsPartWayIsDroppedWhole) {
  for (const bool normal : {false, true}) {
    for (int failingCorner = 0; failingCorner < 3; ++failingCorner) {
      const shared_ptr<FakeBody> body = MakeFakeBody(1);
      body->script->facetCount = [](int) { return 3; };
      // The middle facet fails, so a triangle follows the gap and would show any shift.
      const auto fails = [failingCorner](int facet, int corner) { return facet == 1 && corner == failingCorner; };
      if (normal) {
        body->script->normalFails = fails;
      } else {
        body->script->pointFails = fails;
      }
      const shared_ptr<IVEKTessData> bodyLevel = Data(2, 0);
      const shared_ptr<IVEKTessData> perFace = Data(2, 2);
      CBodyTesselation collector;
      TessellationParameters parameters = Parameters();
      TessellateList(parameters, {body}, bodyLevel);
      parameters = Parameters();
      TessellateList(parameters, {body}, perFace);
      parameters = Parameters();
      TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector);

      SCOPED_TRACE(testing::Message() << (normal ? "normal" : "vertex") << " query fails at corner " << failingCorner);
      ExpectWholeTriangles(bodyLevel->GetVertices(), bodyLevel->GetVertexCount(), {0, 2});
      // Each vertex that was kept must have its three normal floats, or readers of the buffer
      // would run past its end.
      EXPECT_GE(Impl(bodyLevel)->NormalFloats(), 3u * bodyLevel->GetVertexCount());
      IVEKFaceTessData* record = perFace->GetFaceData(0);
      ExpectWholeTriangles(record->GetVertices(), record->GetVertexCount(), {0, 2});
      ASSERT_EQ(collector.faces.size(), 1u);
      ExpectWholeTriangles(collector.faces[0]->vertices, collector.faces[0]->vertexCount, {0, 2});
    }
  }
}

// The result code of a face's facet list is not looked at: the facets it lists are collected.
TEST(FaceCollectionTest, FacetsListedWithAFailureCodeAreStillCollected) {
  const shared_ptr<FakeBody> body = MakeFakeBody(2);
  body->script->facetCount = [](int) { return 4; };
  body->script->facetListResult = VEK_NOT_AVAILABLE;
  const shared_ptr<IVEKTessData> data = Data(2, 0);
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {body}, data);
  EXPECT_EQ(data->GetVertexCount(), 12);
  // Floats 0 to 8 are the first triangle, so float 9 is the x of the next one, which the fake sets
  // to the facet number 1.
  EXPECT_FLOAT_EQ(data->GetVertices()[9], 1.0f);  // the second facet's first vertex
}

// Faces without facets get records all the same, with no buffers.
TEST(FaceCollectionTest, AFaceWithoutFacetsGetsARecordWithoutBuffers) {
  const shared_ptr<FakeBody> body = MakeFakeBody(3);
  body->script->facetCount = [](int) { return 1; };  // only the last face gets a facet
  const shared_ptr<IVEKTessData> data = Data(2, 2);
  CBodyTesselation collector;
  TessellationParameters parameters = Parameters();
  // One run fills both containers, so their records can be compared face by face.
  TessellateList(parameters, {body}, data, &collector);
  ASSERT_EQ(collector.faces.size(), 3u);
  ASSERT_EQ(data->GetFaceCount(), 3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(collector.faces[i]->face, body->faces[i]);
    EXPECT_EQ(collector.faces[i]->vertexCount, 0);
    EXPECT_EQ(collector.faces[i]->vertices, nullptr);
    EXPECT_EQ(collector.faces[i]->normals, nullptr);
    EXPECT_EQ(data->GetFaceData(i)->GetVertexCount(), 0);
    EXPECT_EQ(data->GetFaceData(i)->GetVertices(), nullptr);
  }
  EXPECT_EQ(collector.faces[2]->vertexCount, 3);
  EXPECT_NE(collector.faces[2]->normals, nullptr);
  EXPECT_EQ(data->GetFaceData(2)->GetVertexCount(), 3);
}

// A collector owns its records: destroying it lets go of every face handle (and frees the buffers,
// which the sanitizer build's leak check sees).
TEST(FaceCollectionTest, DestroyingACollectorReleasesItsFacesAndBuffers) {
  const shared_ptr<FakeBody> body = MakeFakeBody(3);
  body->script->facetCount = [](int) { return 3; };
  for (bool withNormals : {true, false}) {
    // The handle counts are taken before the run as a baseline, since the body and the fake hold
    // handles of their own.
    std::vector<long> before;
    for (const auto& face : body->faces) before.push_back(face.use_count());
    {
      CBodyTesselation collector;
      collector.withNormals = withNormals;
      TessellationParameters parameters = Parameters();
      TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector);
      ASSERT_EQ(collector.faces.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) {
        // Exactly one more handle per face, the one in its record, so the record keeps the face
        // alive by itself.
        EXPECT_EQ(body->faces[i].use_count(), before[i] + 1);
        EXPECT_NE(collector.faces[i]->vertices, nullptr);
        EXPECT_EQ(collector.faces[i]->normals != nullptr, withNormals);
      }
    }
    // The collector has gone out of scope by now, and the counts must be back at the baseline.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(body->faces[i].use_count(), before[i]);
  }
}

TEST(FaceCollectionTest, NormalsPerVertexOrPerTriangleInEachContainer) {
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  body->script->facetCount = [](int) { return 2; };
  for (int facetNormals : {0, 1}) {
    const shared_ptr<IVEKTessData> data = Data(2, 0, facetNormals);
    TessellationParameters parameters = Parameters();
    TessellateList(parameters, {body}, data);
    ASSERT_EQ(data->GetVertexCount(), 6);
    // Two triangles have 2 * 3 = 6 floats with one normal each, or 6 * 3 = 18 with one normal per
    // vertex.
    const std::size_t floats = facetNormals == 1 ? 6 : 18;
    EXPECT_EQ(Impl(data)->NormalFloats(), floats);
    for (std::size_t i = 0; i < floats; ++i) EXPECT_FLOAT_EQ(data->GetNormals()[i], i % 3 == 2 ? 1.0f : 0.0f);
  }
  // The stride is the number of normal floats per vertex. With 3, each of the 6 vertices has its
  // own normal, 18 floats; with 1, the three vertices of a triangle share one, 6 floats.
  for (int stride : {3, 1}) {
    CBodyTesselation collector;
    collector.normalStride = stride;
    TessellationParameters parameters = Parameters();
    TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector);
    ASSERT_EQ(collector.faces.size(), 1u);
    ASSERT_EQ(collector.faces[0]->vertexCount, 6);
    // The fake's normal is (0, 0, 1), so every third float is 1 and the rest are 0, in either
    // layout.
    for (int i = 0; i < 6 * stride; ++i) EXPECT_FLOAT_EQ(collector.faces[0]->normals[i], i % 3 == 2 ? 1.0f : 0.0f);
  }
}

TEST(FaceCollectionTest, PlanarFaceRecordsKeepOnlyTheirFaceNormal) {
  const shared_ptr<FakeBody> body = MakeFakeBody(2);
  // A plane normal that is set makes the fake face planar; the second face is left without one and
  // counts as curved.
  body->faces[0]->planeNormal[0] = -1;
  body->faces[0]->area = 4.0;
  body->script->facetCount = [](int) { return 4; };
  const shared_ptr<IVEKTessData> data = Data(2, 2);
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {body}, data);
  ASSERT_EQ(data->GetFaceCount(), 2);
  IVEKFaceTessData* planar = data->GetFaceData(0);
  EXPECT_TRUE(planar->IsPlanar());
  EXPECT_DOUBLE_EQ(planar->GetArea(), 4.0);
  // For a planar record GetNormals gives the one face normal, so three floats are all that may be
  // read from it.
  EXPECT_THAT(tess_test::Floats(planar->GetNormals(), 3), ElementsAre(-1, 0, 0));
  EXPECT_EQ(planar->GetVertexCount(), 6);
  // Tessellation mode 2, yet no normal buffer: the face normal stands for every vertex.
  EXPECT_EQ(static_cast<CFaceTessData*>(planar)->NormalFloats(), 0u);
  IVEKFaceTessData* curved = data->GetFaceData(1);
  EXPECT_FALSE(curved->IsPlanar());
  ASSERT_NE(curved->GetNormals(), nullptr);
  EXPECT_THAT(tess_test::Floats(curved->GetNormals(), 3), ElementsAre(0, 0, 1));
  // With one record per face, the body-level buffers stay empty instead of holding the triangles a
  // second time.
  EXPECT_EQ(data->GetVertexCount(), 0);
}

TEST(FaceCollectionTest, EntriesGiveTheirIdentifiersToEveryFaceRecord) {
  BodyEntry tagged;
  tagged.body = MakeFakeBody(2);
  tagged.identifiers.Append(5);
  tagged.identifiers.Append(6);
  BodyEntry untagged;
  untagged.body = MakeFakeBody(1);
  // A lone -1 is stored and counted but does not count as having identifiers, so HasIdentifiers
  // and the count answer differently for this entry.
  untagged.identifiers.Append(-1);
  const shared_ptr<IVEKTessData> data = Data(1, 2);
  TessellationParameters parameters = Parameters();
  // The list holds plain pointers, so the entries stay owned by the test and must outlive the
  // call.
  EXPECT_TRUE(TessellationDriver(parameters, data.get(), nullptr).TessellateEntryList({&tagged, &untagged}));
  ASSERT_EQ(data->GetFaceCount(), 3);
  for (int face = 0; face < 2; ++face) {
    EXPECT_TRUE(data->GetFaceData(face)->HasIdentifiers());
    EXPECT_EQ(data->GetFaceData(face)->GetIdentifiers().count, 2);
    EXPECT_EQ(data->GetFaceData(face)->GetIdentifiers().data[1], 6);
  }
  EXPECT_FALSE(data->GetFaceData(2)->HasIdentifiers());
  EXPECT_EQ(data->GetFaceData(2)->GetIdentifiers().count, 1);
}

// Everything a run left in a data container and a collector, in order, to hold two runs against each other.
struct RunOutput {
  std::vector<float> vertices;
  std::size_t normalFloats = 0;
  std::vector<float> normals;
  std::vector<float> outlines;
  std::vector<std::vector<float>> faceVertices;
  std::vector<std::vector<float>> faceNormals;
  std::vector<bool> planar;
  std::vector<bool> identified;
  std::vector<std::vector<float>> collectedVertices;
  std::vector<double> chordTolerances;
  std::vector<std::wstring> log;
};

// Copies everything into vectors, so the result can still be compared after the containers of that
// run are gone. The sizes come from the containers' own counts: 3 floats per vertex and 6 per
// outline.
RunOutput Read(const shared_ptr<IVEKTessData>& data, const CBodyTesselation& collector, const LogCapture& log) {
  RunOutput out;
  const int vertexCount = data->GetVertexCount();
  out.vertices = tess_test::Floats(data->GetVertices(), 3 * static_cast<std::size_t>(vertexCount));
  out.normalFloats = Impl(data)->NormalFloats();
  out.normals = tess_test::Floats(data->GetNormals(), out.normalFloats);
  out.outlines = tess_test::Floats(data->GetOutlines(), 6 * static_cast<std::size_t>(data->GetOutlineCount()));
  for (int i = 0; i < data->GetFaceCount(); ++i) {
    CFaceTessData* face = static_cast<CFaceTessData*>(data->GetFaceData(i));
    out.faceVertices.push_back(
        tess_test::Floats(face->GetVertices(), 3 * static_cast<std::size_t>(face->GetVertexCount())));
    // A planar record reports 0 normal floats but still has its face normal, so 3 floats are read
    // for it; otherwise that normal would go uncompared.
    out.faceNormals.push_back(tess_test::Floats(face->GetNormals(), face->IsPlanar() ? 3 : face->NormalFloats()));
    out.planar.push_back(face->IsPlanar());
    out.identified.push_back(face->HasIdentifiers());
  }
  for (const FaceTriangles* face : collector.faces)
    out.collectedVertices.push_back(tess_test::Floats(face->vertices, 3 * static_cast<std::size_t>(face->vertexCount)));
  out.chordTolerances.push_back(collector.chordTolerance);
  out.log = log.lines;
  return out;
}

// Entries go through the loop that bodies go through: the same bodies as a body list and as entries
// (with a null entry among them, passed over uncounted) fill every output alike and log alike.
TEST(EntryListTest, EntriesFillEveryOutputAsTheirBodiesDo) {
  struct Case {
    int tessellationMode;
    int faceMode;
    int facetNormals;
    int outlineMode;
    bool collector;
  };
  const Case cases[] = {
      {2, 0, 0, 0, false}, {2, 0, 1, 1, false}, {1, 0, 0, 0, false}, {2, 2, 0, 0, false},
      {2, 2, 1, 1, false}, {1, 2, 0, 1, false}, {0, 0, 0, 1, false}, {2, 0, 0, 0, true},
  };
  std::vector<shared_ptr<FakeBody>> bodies = {MakeFakeBody(2), MakeFakeBody(1), MakeFakeBody(3)};
  // The counts do not depend on the attempt, so the same bodies can serve all runs and give the
  // same facets each time.
  bodies[0]->script->facetCount = [](int) { return 4; };
  bodies[1]->script->facetCount = [](int) { return 0; };  // given up: its messages name its index
  bodies[2]->script->facetCount = [](int) { return 6; };
  bodies[2]->faces[1]->planeNormal[2] = 1;
  // Without an edge there would be no outlines, and the outline cases would compare two empty
  // vectors.
  bodies[2]->edges.push_back(shared_ptr<vek_test::FakeEdge>(new vek_test::FakeEdge));
  // Sized before the loop takes addresses of its elements; growing the vector later would leave
  // the list with dangling pointers.
  std::vector<BodyEntry> entries(bodies.size());
  std::list<BodyEntry*> entryList;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    entries[i].body = bodies[i];
    entryList.push_back(&entries[i]);
  }
  // The null goes between the first and second entry. If it were counted, the second body would
  // log index 2 instead of 1 and the logs would differ.
  entryList.insert(std::next(entryList.begin()), nullptr);
  const std::list<shared_ptr<IVEKTopolBody>> bodyList(bodies.begin(), bodies.end());

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modes " << c.tessellationMode << " " << c.faceMode << " " << c.facetNormals
                                    << " " << c.outlineMode << (c.collector ? " with a collector" : ""));
    std::vector<RunOutput> runs;
    for (const bool asEntries : {false, true}) {
      LogCapture log;
      const shared_ptr<IVEKTessData> data = Data(c.tessellationMode, c.faceMode, c.facetNormals);
      data->SetOutlineMode(c.outlineMode);
      CBodyTesselation collector;
      // Each run begins with new parameters, so no tolerance carries over from the body run to the
      // entry run.
      TessellationDriver driver(Parameters(), data.get(), c.collector ? &collector : nullptr);
      EXPECT_TRUE(asEntries ? driver.TessellateEntryList(entryList) : driver.TessellateBodyList(bodyList));
      runs.push_back(Read(data, collector, log));
    }
    const RunOutput& listed = runs[0];
    const RunOutput& entered = runs[1];
    EXPECT_EQ(entered.vertices, listed.vertices);
    EXPECT_EQ(entered.normalFloats, listed.normalFloats);
    EXPECT_EQ(entered.normals, listed.normals);
    EXPECT_EQ(entered.outlines, listed.outlines);
    EXPECT_EQ(entered.faceVertices, listed.faceVertices);
    EXPECT_EQ(entered.faceNormals, listed.faceNormals);
    EXPECT_EQ(entered.planar, listed.planar);
    EXPECT_EQ(entered.identified, listed.identified);
    EXPECT_EQ(entered.collectedVertices, listed.collectedVertices);
    EXPECT_EQ(entered.chordTolerances, listed.chordTolerances);
    EXPECT_EQ(entered.log, listed.log);
    // The runs did write, and counted the bodies without the null entry.
    const bool tessellated = c.tessellationMode != 0 || c.collector;
    EXPECT_EQ(std::count(listed.log.begin(), listed.log.end(), L"pTess->GetFacetCount return 0; iBody = 1\n"),
              tessellated ? 1 : 0);
    EXPECT_EQ(listed.outlines.empty(), c.outlineMode != 1);
    // The bodies have 2 + 1 + 3 = 6 faces; the body that was given up still contributes its face
    // as an empty record.
    EXPECT_EQ(listed.collectedVertices.size(), c.collector ? 6u : 0u);
  }
}

TEST(FaceCollectionTest, ADifferenceBetweenBodyAndFaceCountsIsLoggedAndTheLargerReserved) {
  LogCapture log;
  const shared_ptr<FakeBody> body = MakeFakeBody(2);
  body->script->facetCount = [](int) { return 4; };
  // The body's total now differs by one from the sum over its faces. The mismatch is logged, but
  // no triangle is lost: all 4 facets arrive, 12 vertices.
  body->script->facetCountOffset = -1;
  const shared_ptr<IVEKTessData> data = Data(1, 0);
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {body}, data);
  EXPECT_EQ(log.Count(L"ERROR : tess triangles count not equal to sum of faces triangles count\n"), 1);
  EXPECT_EQ(data->GetVertexCount(), 12);
}

TEST(FaceCollectionTest, BodiesAppendToTheBodyLevelBuffersAndOutlinesFollowTheBodies) {
  const shared_ptr<FakeBody> first = MakeFakeBody(1);
  const shared_ptr<FakeBody> second = MakeFakeBody(1);
  // One edge is shared by both bodies. Outlines are collected per body, so it is written twice.
  const shared_ptr<vek_test::FakeEdge> edge(new vek_test::FakeEdge);
  first->edges.push_back(edge);
  second->edges.push_back(edge);
  const shared_ptr<IVEKTessData> data = Data(1, 0);
  data->SetOutlineMode(1);
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {first, second}, data);
  EXPECT_EQ(data->GetVertexCount(), 12);
  EXPECT_EQ(data->GetOutlineCount(), 2);
  // Outlines alone, without triangles.
  const shared_ptr<IVEKTessData> outlines = Data(0, 0);
  outlines->SetOutlineMode(1);
  parameters = Parameters();
  TessellateList(parameters, {first}, outlines);
  EXPECT_EQ(outlines->GetVertexCount(), 0);
  EXPECT_EQ(outlines->GetOutlineCount(), 1);
  // Still 1 from the run before, so an outline run without triangles creates no tessellator.
  EXPECT_EQ(first->script->tessellatorsCreated, 1);
}

TEST(FaceCollectionTest, FailedAllocationsLeaveEveryContainerConsistent) {
  const shared_ptr<FakeBody> body = MakeFakeBody(2);
  body->script->facetCount = [](int) { return 4; };
  // Refuses every request until the end of the test, so all three runs below work without new
  // buffers.
  tess_test::ScopedAllocationGate failing([](std::size_t) { return false; });
  const shared_ptr<IVEKTessData> bodyLevel = Data(2, 0);
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {body}, bodyLevel);
  EXPECT_EQ(bodyLevel->GetVertexCount(), 0);
  EXPECT_EQ(bodyLevel->GetVertices(), nullptr);

  const shared_ptr<IVEKTessData> perFace = Data(2, 2);
  parameters = Parameters();
  TessellateList(parameters, {body}, perFace);
  EXPECT_EQ(perFace->GetFaceCount(), 0);

  CBodyTesselation collector;
  parameters = Parameters();
  TessellateList(parameters, {body}, shared_ptr<IVEKTessData>(), &collector);
  // Here the collector differs from the per-face container: its records are kept, with a vertex
  // count of 0, while the container above has none at all.
  ASSERT_EQ(collector.faces.size(), 2u);
  for (const FaceTriangles* face : collector.faces) EXPECT_EQ(face->vertexCount, 0);
}

TEST(FaceCollectionTest, NormalsThatCannotGrowKeepTrianglesOutOfTheBuffers) {
  const shared_ptr<FakeBody> body = MakeFakeBody(1);
  body->script->facetCount = [](int) { return 4; };
  const shared_ptr<IVEKTessData> data = Data(2, 0);
  // Declared before the gate, which refers to it, so that it is destroyed after the gate.
  int allocations = 0;
  // The vertex buffer grows, the normal buffer does not.
  tess_test::ScopedAllocationGate second([&allocations](std::size_t) { return ++allocations != 2; });
  TessellationParameters parameters = Parameters();
  TessellateList(parameters, {body}, data);
  // Vertices without their normals would break the pairing of the two buffers, so the triangles
  // are not counted even though there was room for their vertices.
  EXPECT_EQ(data->GetVertexCount(), 0);
}

}  // namespace
