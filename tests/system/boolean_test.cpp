// Boolean operations of real bodies: volumes add up, pieces are separate bodies.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

#include "tests/support/fake_kernel.h"
#include "tests/support/real_bodies.h"
#include "vek/kernel_extensions.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Runs unions, subtractions and common parts on real bodies and compares the results with figures
// worked out beforehand or with sums that must hold: total volume or area, number of bodies, and
// their kind. Most tests go through Combine, which gives the result bodies and an error output;
// the last calls Boolean on the body itself to see its return code. FaceBody and TopFace turn the
// top of a box into a sheet, so that areas can be combined as well as volumes.
const double kPi = std::acos(-1.0);

int KindOf(const shared_ptr<IVEKTopolBody>& body) {
  int kind = 0;
  EXPECT_EQ(body->GetBodyKind(kind), VEK_OK);
  return kind;
}

shared_ptr<IVEKTopolBody> FaceBody(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolBody> sheet;
  EXPECT_EQ(face->MakeFaceBody(sheet), VEK_OK);
  return sheet;
}

// The face of a body whose plane normal is (0, 0, 1).
shared_ptr<IVEKTopolFace> TopFace(const shared_ptr<IVEKTopolBody>& body) {
  for (const auto& face : FacesOf(body)) {
    double normal[3] = {0, 0, 0};
    EXPECT_EQ(face->GetPlaneNormal(normal), VEK_OK);
    if (normal[2] > 0.5) return face;
  }
  ADD_FAILURE() << "no top face";
  return shared_ptr<IVEKTopolFace>();
}

// The expected `measure` is a volume for solids and an area for sheets. Where no body should
// remain, `pieces` is 0 and `kind` is not compared with anything, so it is 0 too.
struct BooleanCase {
  std::string name;
  shared_ptr<IVEKTopolBody> target;
  vek_long operation;
  std::vector<shared_ptr<IVEKTopolBody>> tools;
  double measure;      // total volume (or area) of the result
  std::size_t pieces;  // result bodies
  int kind;
};

TEST(KernelBoolean, ResultsHaveTheirMeasuresAndOneBodyPerPiece) {
  // Radius 0.5 gives a cross-section of 0.25 pi; of the rod's length of 4, from z = -1 to 3, the
  // box holds the 2 from z = 0 to 2.
  const double rod = kPi * 0.25 * 2;  // the rod is half inside the box, half outside
  // The 2 x 2 x 2 boxes share a unit cube: 8 + 8 - 1 = 15 united, 8 - 1 = 7 subtracted. With two
  // tools, the cubes at x = 0 and 0.5 merge into 1.5 and the one at x = 5 stays apart, hence 2.5
  // in two bodies. Without tools a union keeps the target's volume, but a common part gives
  // nothing.
  const std::vector<BooleanCase> cases = {
      {"overlapping boxes, union",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanUnion,
       {RealBox({1, 1, 1}, {3, 3, 3})},
       15,
       1,
       eVEKBodySolid},
      {"overlapping boxes, subtraction",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanSubtract,
       {RealBox({1, 1, 1}, {3, 3, 3})},
       7,
       1,
       eVEKBodySolid},
      {"overlapping boxes, common part",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanCommon,
       {RealBox({1, 1, 1}, {3, 3, 3})},
       1,
       1,
       eVEKBodySolid},
      {"box and rod, union",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanUnion,
       {RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 4)},
       8 + rod,
       1,
       eVEKBodySolid},
      {"box and rod, subtraction",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanSubtract,
       {RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 4)},
       8 - rod,
       1,
       eVEKBodySolid},
      {"box and rod, common part",
       RealBox({0, 0, 0}, {2, 2, 2}),
       eVEKBooleanCommon,
       {RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 4)},
       rod,
       1,
       eVEKBodySolid},
      {"disjoint boxes, union", RealUnitCube(), eVEKBooleanUnion, {RealUnitCube({5, 0, 0})}, 2, 2, eVEKBodySolid},
      {"two tools, union",
       RealUnitCube(),
       eVEKBooleanUnion,
       {RealUnitCube({5, 0, 0}), RealUnitCube({0.5, 0, 0})},
       2.5,
       2,
       eVEKBodySolid},
      {"cut across, two pieces",
       RealBox({0, 0, 0}, {3, 1, 1}),
       eVEKBooleanSubtract,
       {RealBox({1, -1, -1}, {2, 2, 2})},
       2,
       2,
       eVEKBodySolid},
      {"disjoint boxes, common part", RealUnitCube(), eVEKBooleanCommon, {RealUnitCube({5, 0, 0})}, 0, 0, 0},
      {"box minus a bigger box", RealUnitCube(), eVEKBooleanSubtract, {RealBox({-1, -1, -1}, {2, 2, 2})}, 0, 0, 0},
      {"no tools, union", RealUnitCube(), eVEKBooleanUnion, {}, 1, 1, eVEKBodySolid},
      {"no tools, common part", RealUnitCube(), eVEKBooleanCommon, {}, 0, 0, 0},
      {"coplanar faces, common part",
       FaceBody(TopFace(RealBox({0, 0, 0}, {2, 2, 1}))),
       eVEKBooleanCommon,
       {FaceBody(TopFace(RealBox({1, 1, 0}, {3, 3, 1})))},
       1,
       1,
       eVEKBodySheet},
      {"face minus a solid over half of it",
       FaceBody(TopFace(RealBox({0, 0, 0}, {2, 2, 1}))),
       eVEKBooleanSubtract,
       {RealBox({1, -1, 0}, {3, 3, 2})},
       2,
       1,
       eVEKBodySheet},
      {"face in common with a solid over half of it",
       FaceBody(TopFace(RealBox({0, 0, 0}, {2, 2, 1}))),
       eVEKBooleanCommon,
       {RealBox({1, -1, 0}, {3, 3, 2})},
       2,
       1,
       eVEKBodySheet},
      {"strip across a face, two sheets",
       FaceBody(TopFace(RealBox({0, 0, 0}, {3, 1, 1}))),
       eVEKBooleanSubtract,
       {FaceBody(TopFace(RealBox({1, -1, 0}, {2, 2, 1})))},
       2,
       2,
       eVEKBodySheet},
  };
  // What a Boolean working on an operand in place would change in it: the tolerances of its
  // sub-shapes and the curves its edges carry, read back from its kernel bytes (a binary BREP
  // behind a header of 16 bytes).
  const auto stateOf = [](const std::vector<shared_ptr<IVEKTopolBody>>& bodies) {
    std::vector<double> state;
    for (const auto& body : bodies) {
      vek_shared_array<char> saved;
      EXPECT_EQ(body->SaveToArray(saved), VEK_OK);
      // The min keeps the start within the array if fewer than 16 bytes were saved; the null check
      // below then reports the unreadable shape.
      std::istringstream in(std::string(saved.begin() + std::min<std::size_t>(16, saved.size()), saved.end()));
      TopoDS_Shape shape;
      BinTools::Read(shape, in);
      EXPECT_FALSE(shape.IsNull());
      for (TopExp_Explorer vertex(shape, TopAbs_VERTEX); vertex.More(); vertex.Next())
        state.push_back(BRep_Tool::Tolerance(TopoDS::Vertex(vertex.Current())));
      for (TopExp_Explorer edge(shape, TopAbs_EDGE); edge.More(); edge.Next()) {
        // The curve list sits on the edge's underlying TShape, which copies of the edge share; a
        // curve added for a face during the Boolean would raise the count.
        const Handle(BRep_TEdge) data = Handle(BRep_TEdge)::DownCast(edge.Current().TShape());
        state.push_back(data->Tolerance());
        state.push_back(static_cast<double>(data->Curves().Extent()));
      }
      for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next())
        state.push_back(BRep_Tool::Tolerance(TopoDS::Face(face.Current())));
    }
    return state;
  };
  for (const BooleanCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<shared_ptr<IVEKTopolBody>> operands = {c.target};
    operands.insert(operands.end(), c.tools.begin(), c.tools.end());
    const auto before = stateOf(operands);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    vek_long error = -1;
    const auto results = Combine(c.target, c.operation, c.tools, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(results.size(), c.pieces);
    EXPECT_NEAR(TotalMeasure(results), c.measure, 1e-9);
    for (const auto& body : results) {
      ASSERT_TRUE(body);
      EXPECT_EQ(KindOf(body), c.kind);
      EXPECT_NE(body.get(), c.target.get());
    }
    // The operands are left as they were, to the tolerances of their sub-shapes.
    EXPECT_EQ(stateOf(operands), before);
  }
}

TEST(KernelBoolean, GroupsApartAreUnitedEachOnItsOwnWithTheirOwnHistories) {
  // Two pairs of overlapping boxes far apart and a single box, passed interleaved.
  const shared_ptr<IVEKTopolBody> a1 = RealBox({0, 0, 0}, {2, 2, 2});
  const shared_ptr<IVEKTopolBody> a2 = RealBox({1, 1, 1}, {3, 3, 3});
  const shared_ptr<IVEKTopolBody> b1 = RealBox({10, 0, 0}, {12, 2, 2});
  const shared_ptr<IVEKTopolBody> b2 = RealBox({11, 0, 0}, {13, 2, 2});
  const shared_ptr<IVEKTopolBody> single = RealBox({20, 0, 0}, {21, 1, 1});
  // The pairs overlap by 1 and by 4: 8 + 8 - 1 = 15 and 8 + 8 - 4 = 12, with the single box at 1.
  // The groups stand in the order in which their first members are passed: a1, b1, single.
  const std::vector<std::vector<shared_ptr<IVEKTopolBody>>> groups = {{a1, a2}, {b1, b2}, {single}};
  const double measures[] = {15.0, 12.0, 1.0};
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    VEK_System::SetThreadCount(threads);
    vek_long error = -1;
    const auto results = Combine(a1, eVEKBooleanUnion, {b1, single, a2, b2}, error);
    // Reset before the assertions, so that one that ends the test early cannot leave the thread
    // count changed for later tests.
    VEK_System::SetThreadCount(0);
    EXPECT_EQ(error, 0);
    // One body for each group, in the order of the groups' first inputs.
    ASSERT_EQ(results.size(), groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      EXPECT_NEAR(MeasureOf(results[g]), measures[g], 1e-9) << g;
      // Every face came from faces of its own group's inputs.
      const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(results[g]);
      ASSERT_TRUE(history) << g;
      std::vector<shared_ptr<IVEKTopolFace>> groupFaces;
      for (const auto& input : groups[g])
        for (const auto& face : FacesOf(input)) groupFaces.push_back(face);
      for (const auto& face : FacesOf(results[g])) {
        bool known = false;
        vek_shared_array<shared_ptr<IVEKTopolFace>> origins;
        vek_shared_array<bool> whole;
        ASSERT_EQ(history->GetFaceOrigins(face, known, origins, whole), VEK_OK);
        EXPECT_TRUE(known) << g;
        EXPECT_FALSE(origins.empty()) << g;
        // Origins are compared as pointers, so the history has to name the very face objects that
        // FacesOf gives for the inputs; a face of another group's box would not be found.
        for (const auto& origin : origins)
          EXPECT_NE(std::find(groupFaces.begin(), groupFaces.end(), origin), groupFaces.end()) << g;
      }
    }
  }
}

TEST(KernelBoolean, UnionAndCommonPartAddUpToBothOperands) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {2, 2, 2});
  // The centre is a corner of the box and the radius of 1.5 is less than its sides of 2, so
  // exactly one octant of the ball lies inside: about 14.137 / 8 = 1.767.
  const shared_ptr<IVEKTopolBody> ball = RealSphere({2, 2, 2}, 1.5);
  vek_long error = 0;
  const double united = TotalMeasure(Combine(box, eVEKBooleanUnion, {ball}, error));
  EXPECT_EQ(error, 0);
  const double common = TotalMeasure(Combine(box, eVEKBooleanCommon, {ball}, error));
  EXPECT_EQ(error, 0);
  const double rest = TotalMeasure(Combine(box, eVEKBooleanSubtract, {ball}, error));
  EXPECT_EQ(error, 0);
  // What both operands hold is counted once in the union and once in the common part, so the two
  // add up to both volumes; the subtraction and the common part likewise split the box.
  EXPECT_NEAR(united + common, MeasureOf(box) + MeasureOf(ball), 1e-6);
  EXPECT_NEAR(rest + common, MeasureOf(box), 1e-6);
  // An eighth of the ball lies in the box.
  EXPECT_NEAR(common, MeasureOf(ball) / 8, 1e-6);
}

TEST(KernelBoolean, KernelFailureIsReportedThroughTheErrorOutput) {
  // The kernel refuses to unite or subtract operands of different dimensions
  // (a solid and a sheet): a genuine failure of the operation, not of the call.
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {2, 2, 2});
  // The sheet lies at z = 1 over x and y from 1 to 3, so it runs through the inside of the box:
  // the operands do meet, and the failure is not one of solids apart.
  const shared_ptr<IVEKTopolBody> sheet = FaceBody(TopFace(RealBox({1, 1, 0}, {3, 3, 1})));
  for (const vek_long operation : {eVEKBooleanUnion, eVEKBooleanSubtract}) {
    vek_long error = 0;
    const auto results = Combine(box, operation, {sheet}, error);
    EXPECT_NE(error, VEK_OK) << operation;
    EXPECT_TRUE(results.empty()) << operation;
  }
}

TEST(KernelBoolean, ForeignToolsAndUnknownOperationsAreRefused) {
  const shared_ptr<IVEKTopolBody> box = RealUnitCube();
  struct Case {
    vek_long operation;
    shared_ptr<IVEKTopolBody> tool;
  };
  // Each case has one thing wrong: a tool that is not the kernel's own body, a null tool, or an
  // unknown operation number with a sound tool.
  const Case cases[] = {
      {eVEKBooleanUnion, MakeFakeBody(6)},
      {eVEKBooleanCommon, shared_ptr<IVEKTopolBody>()},
      {7, RealUnitCube({0.5, 0, 0})},
  };
  for (const Case& c : cases) {
    vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
    tools.resize(1);
    tools[0] = c.tool;
    vek_shared_array<shared_ptr<IVEKTopolBody>> results;
    vek_long error = 0;
    // A refused argument shows in the return code as well as in the error output, and `results`
    // stays empty.
    EXPECT_EQ(box->Boolean(c.operation, tools, error, results), VEK_INVALID_ARGUMENT);
    EXPECT_NE(error, VEK_OK);
    EXPECT_TRUE(results.empty());
  }
}

}  // namespace
