// A union of solids that lie apart gives those solids, each face whole from its input; solids that
// touch or overlap are still united by the Boolean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopTools_ListOfShape.hxx>

#include "tests/support/occt_shapes.h"
#include "tests/support/real_bodies.h"
#include "tests/support/temp_folder.h"
#include "tests/system/face_history_checks.h"
#include "vek/kernel_extensions.h"
#include "vek/system_helpers.h"

namespace vek_test {
namespace {

struct Case {
  std::string name;
  std::vector<shared_ptr<IVEKTopolBody>> solids;
  std::size_t bodies;
  std::size_t faces;  // of all result bodies
};

// A cube with a slab cut from its upper side along y: an L that holds the box of its notch.
shared_ptr<IVEKTopolBody> Notched() {
  vek_long error = 0;
  const auto result =
      Combine(RealBox({0, 0, 0}, {10, 10, 10}), eVEKBooleanSubtract, {RealBox({3, -1, 3}, {11, 11, 11})}, error);
  return result.size() == 1 ? result.front() : shared_ptr<IVEKTopolBody>();
}

shared_ptr<IVEKTopolBody> Hollow(const Point3& min, const Point3& max, const Point3& centre, double radius) {
  vek_long error = 0;
  const auto result = Combine(RealBox(min, max), eVEKBooleanSubtract, {RealSphere(centre, radius)}, error);
  return result.size() == 1 ? result.front() : shared_ptr<IVEKTopolBody>();
}

TEST(ApartUnion, GivesTheBodiesAndFacesOfTheBoolean) {
  const std::vector<Case> cases = {
      // Boxes that meet, solids that do not or that hold one another.
      {"in the notch", {Notched(), RealSphere({6, 5, 6}, 1)}, 2, 9},
      {"on the notch's floor", {Notched(), RealBox({5, 4, 3}, {7, 6, 5})}, 1, 13},
      {"inside", {RealBox({0, 0, 0}, {4, 4, 4}), RealSphere({2, 2, 2}, 1)}, 1, 6},
      {"inside the void", {Hollow({0, 0, 0}, {6, 6, 6}, {3, 3, 3}, 2), RealSphere({3, 3, 3}, 1)}, 2, 8},
      {"apart",
       {RealBox({0, 0, 0}, {1, 1, 1}), RealSphere({5, 5, 5}, 1), RealCylinder({9, 0, 0}, {0, 0, 1}, 1, 2)},
       3,
       10},
      {"touching", {RealBox({0, 0, 0}, {1, 1, 1}), RealBox({1, 0, 0}, {2, 1, 1})}, 1, 6},
      {"overlapping", {RealBox({0, 0, 0}, {2, 2, 2}), RealBox({1, 1, 1}, {3, 3, 3})}, 1, 12},
      {"boxes apart by a hair", {RealBox({0, 0, 0}, {1, 1, 1}), RealBox({1 + 1e-9, 0, 0}, {2, 1, 1})}, 1, 6},
  };
  for (const Case& c : cases) {
    vek_long error = 0;
    const std::vector<shared_ptr<IVEKTopolBody>> tools(c.solids.begin() + 1, c.solids.end());
    const auto result = Combine(c.solids.front(), eVEKBooleanUnion, tools, error);
    EXPECT_EQ(0, error) << c.name;
    EXPECT_EQ(c.bodies, result.size()) << c.name;
    std::size_t faces = 0;
    for (const auto& body : result) faces += FacesOf(body).size();
    EXPECT_EQ(c.faces, faces) << c.name;
  }
}

// Two boxes fused without merging their coplanar faces: one solid whose long sides are two faces each.
shared_ptr<IVEKTopolBody> SolidOfSplitFaces() {
  TopTools_ListOfShape arguments, tools;
  arguments.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(1, 1, 1)).Shape());
  tools.Append(BRepPrimAPI_MakeBox(gp_Pnt(1, 0, 0), gp_Pnt(2, 1, 1)).Shape());
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(arguments);
  fuse.SetTools(tools);
  fuse.Build();
  TempFolder folder;
  const std::string path = folder.Utf8File("split.brep");
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  if (!fuse.IsDone() || !WriteBrep(fuse.Shape(), path) || VEK_System::LoadModel(path, bodies, error) != VEK_OK ||
      bodies.size() != 1)
    return shared_ptr<IVEKTopolBody>();
  return bodies.front();
}

TEST(ApartUnion, MergesCoplanarPiecesOfFacesAsTheBooleanDoes) {
  const shared_ptr<IVEKTopolBody> split = SolidOfSplitFaces();
  ASSERT_TRUE(split);
  ASSERT_EQ(10u, FacesOf(split).size());
  vek_long error = 0;
  const auto result = Combine(split, eVEKBooleanUnion, {RealSphere({5, 5, 5}, 1)}, error);
  ASSERT_EQ(2u, result.size());
  EXPECT_EQ(6u, FacesOf(result[0]).size());
  EXPECT_EQ(1u, FacesOf(result[1]).size());
  EXPECT_NEAR(2.0, MeasureOf(result[0]), 1e-9);
}

TEST(ApartUnion, EachFaceComesWholeFromItsSolid) {
  const std::vector<shared_ptr<IVEKTopolBody>> solids = {RealBox({0, 0, 0}, {1, 1, 1}), RealSphere({5, 5, 5}, 1)};
  vek_long error = 0;
  const auto result = Combine(solids[0], eVEKBooleanUnion, {solids[1]}, error);
  ASSERT_EQ(2u, result.size());
  double volume = 0.0;
  for (std::size_t b = 0; b < result.size(); ++b) {
    volume += MeasureOf(result[b]);
    ExpectEachFaceWholeFrom(result[b], FacesOf(solids[b]));
  }
  EXPECT_NEAR(TotalMeasure(solids), volume, 1e-9);
}

}  // namespace
}  // namespace vek_test
