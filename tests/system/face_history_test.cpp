// Where the faces of a Boolean's result came from, checked against the kernel's own common part of
// every result face with every input face.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_kernel.h"
#include "tests/support/real_bodies.h"
#include "vek/kernel_extensions.h"

namespace {

using namespace vek_test;

using Bodies = std::vector<shared_ptr<IVEKTopolBody>>;

// Gives the face as a body of its own, since Combine takes bodies. The test below intersects two
// such sheets to measure the area that two faces share.
shared_ptr<IVEKTopolBody> SheetOf(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolBody> sheet;
  EXPECT_EQ(face->MakeFaceBody(sheet), VEK_OK);
  return sheet;
}

double AreaOf(const shared_ptr<IVEKTopolFace>& face) {
  double area = 0.0;
  EXPECT_EQ(face->GetArea(area), VEK_OK);
  return area;
}

// Summed over the bodies, so that the count is the same whether the faces lie in one sheet or in
// several.
std::size_t FaceCount(const Bodies& bodies) {
  std::size_t count = 0;
  for (const auto& body : bodies) count += FacesOf(body).size();
  return count;
}

// What the history says of one result face. `whole[i]` belongs to `faces[i]`, so the two lists
// must keep the same length and order.
struct Origins {
  bool known = false;
  std::vector<shared_ptr<IVEKTopolFace>> faces;
  std::vector<bool> whole;
};

// Asks the body's history for the origins of `face`. A missing history is reported with
// ADD_FAILURE, because the fatal ASSERT macros cannot be used in a function that returns a value;
// `known` then stays false, so callers must check the result before they index into it.
Origins OriginsOf(const shared_ptr<IVEKTopolBody>& body, const shared_ptr<IVEKTopolFace>& face) {
  Origins origins;
  const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(body);
  if (!history) {
    ADD_FAILURE() << "no face history";
    return origins;
  }
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  vek_shared_array<bool> whole;
  EXPECT_EQ(history->GetFaceOrigins(face, origins.known, faces, whole), VEK_OK);
  origins.faces.assign(faces.begin(), faces.end());
  origins.whole.assign(whole.begin(), whole.end());
  EXPECT_EQ(origins.faces.size(), origins.whole.size());
  return origins;
}

// Subtracts a cylinder along z that starts 1 below the box and ends 1 above it, so neither of its
// caps lies in a plane of the box's faces. For z from 0 to 1 it starts at -1 and is 3 long, ending
// at 2. Only x and y of `centre` are used. Without a single body as the result, the null or first
// body is returned and the test is marked as failed.
shared_ptr<IVEKTopolBody> RealPlateWithHole(const Point3& min, const Point3& max, const Point3& centre, double radius) {
  vek_long error = 0;
  const Bodies plate =
      Combine(RealBox(min, max), eVEKBooleanSubtract,
              {RealCylinder({centre[0], centre[1], min[2] - 1}, {0, 0, 1}, radius, max[2] - min[2] + 2)}, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(plate.size(), 1u);
  return plate.empty() ? shared_ptr<IVEKTopolBody>() : plate.front();
}

// One Boolean operation, as handed to Combine, and in `pieces` the number of bodies it must give:
// cutting x from 1 to 2 out of a plate from 0 to 3 leaves 2.
struct HistoryCase {
  std::string name;
  shared_ptr<IVEKTopolBody> target;
  vek_long operation;
  Bodies tools;
  std::size_t pieces;
};

// For every result face G and every input face F: the history names F for G exactly when the
// kernel's common part of the two faces has area; G came whole from F exactly when that area is
// G's; and the part of G from F has that area, in as many faces as the common part.
TEST(FaceHistory, NamesExactlyTheInputFacesThatShareAreaWithEachResultFace) {
  const std::vector<HistoryCase> cases = {
      {"a smaller box standing on a larger one",
       RealBox({0, 0, 0}, {4, 4, 2}),
       eVEKBooleanUnion,
       {RealBox({1, 1, 2}, {3, 3, 4})},
       1},
      {"stacked plates, flush sides",
       RealBox({0, 0, 0}, {4, 3, 1}),
       eVEKBooleanUnion,
       {RealBox({0, 0, 1}, {4, 3, 2}), RealBox({0, 0, 2}, {4, 3, 2.5})},
       1},
      {"overlapping boxes with coplanar tops",
       RealBox({0, 0, 0}, {2, 2, 1}),
       eVEKBooleanUnion,
       {RealBox({1, 1, 0}, {3, 3, 1})},
       1},
      {"the same box twice", RealUnitCube(), eVEKBooleanUnion, {RealUnitCube()}, 1},
      // The bar splits the first block's top in two parts, which the merged top holds apart.
      {"a bar across the first of two flush blocks",
       RealBox({0, 0, 0}, {10, 10, 5}),
       eVEKBooleanUnion,
       {RealBox({10, 0, 0}, {20, 10, 5}), RealBox({-1, 4, 5}, {10, 6, 7})},
       1},
      {"a bolt in a hole, head and nut on the plate",
       RealPlateWithHole({0, 0, 0}, {6, 6, 1}, {3, 3, 0}, 1),
       eVEKBooleanUnion,
       {RealCylinder({3, 3, -0.5}, {0, 0, 1}, 1, 3), RealCylinder({3, 3, -1}, {0, 0, 1}, 2, 1),
        RealCylinder({3, 3, 1}, {0, 0, 1}, 2, 0.8)},
       1},
      {"a shaft through two bearings",
       RealCylinder({-1, 0, 0}, {1, 0, 0}, 1, 12),
       eVEKBooleanUnion,
       {RealPlateWithHole({1, -3, -3}, {2, 3, 3}, {0, 0, 0}, 1),
        RealPlateWithHole({8, -3, -3}, {9, 3, 3}, {0, 0, 0}, 1)},
       1},
      {"a hole drilled through a plate",
       RealBox({0, 0, 0}, {4, 4, 1}),
       eVEKBooleanSubtract,
       {RealCylinder({2, 2, -1}, {0, 0, 1}, 1, 3)},
       1},
      {"a box and a ball in common", RealBox({0, 0, 0}, {2, 2, 2}), eVEKBooleanCommon, {RealSphere({2, 2, 2}, 1.5)}, 1},
      {"apart boxes", RealUnitCube(), eVEKBooleanUnion, {RealUnitCube({3, 0, 0})}, 2},
      {"a plate cut in two", RealBox({0, 0, 0}, {3, 1, 1}), eVEKBooleanSubtract, {RealBox({1, -1, -1}, {2, 2, 2})}, 2},
      {"nothing to subtract", RealCylinder({0, 0, 0}, {0, 0, 1}, 1, 2), eVEKBooleanSubtract, {}, 1},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A plate that could not be made is null. An ASSERT here or below ends the whole test, later
    // cases included.
    ASSERT_TRUE(c.target);
    // The very objects given to Combine, because origins are compared by pointer below. They also
    // have to stay alive while the history is asked.
    Bodies inputs = {c.target};
    inputs.insert(inputs.end(), c.tools.begin(), c.tools.end());
    vek_long error = 0;
    const Bodies results = Combine(c.target, c.operation, c.tools, error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(results.size(), c.pieces);
    for (const auto& result : results) {
      for (const auto& face : FacesOf(result)) {
        const Origins origins = OriginsOf(result, face);
        ASSERT_TRUE(origins.known);
        const double faceArea = AreaOf(face);
        // Grows with the face, and the added 1 keeps it from vanishing for tiny ones: a face of
        // area 16 allows 1.7e-6.
        const double tolerance = 1e-7 * (1.0 + faceArea);
        std::size_t named = 0;
        for (const auto& input : inputs) {
          for (const auto& inputFace : FacesOf(input)) {
            // The independent answer: the kernel intersects the two faces as sheets, without the
            // history. An empty result counts as area 0.
            const Bodies common = Combine(SheetOf(inputFace), eVEKBooleanCommon, {SheetOf(face)}, error);
            const double area = common.empty() ? 0.0 : TotalMeasure(common);
            // Ends at the size of the list when the history does not name this input face.
            std::size_t at = 0;
            while (at < origins.faces.size() && origins.faces[at] != inputFace) ++at;
            // Faces that are apart, or meet only along an edge or at a point, share no area and
            // must not be named.
            if (area <= tolerance) {
              EXPECT_EQ(at, origins.faces.size()) << "named an input face that shares no area";
              continue;
            }
            // Fatal, because `at` is used as an index into `whole` next.
            ASSERT_LT(at, origins.faces.size()) << "missed an input face of area " << area;
            ++named;
            // `whole` measures against the result face, `entire` further down against the input
            // face. With the small box on the larger one, the top of 16 loses 4 under the small
            // box: the remaining 12 is whole (12 of 12), but not entire (12 of 16). A side of the
            // stacked plates is the reverse: 4 of a merged 10, yet all of its input face.
            EXPECT_EQ(origins.whole[at], std::fabs(area - faceArea) <= tolerance) << area << " of " << faceArea;
            const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(result);
            vek_shared_array<shared_ptr<IVEKTopolBody>> made;
            ASSERT_EQ(history->MakeFacePart(face, inputFace, made), VEK_OK);
            // As many sheets as the common part, of its faces and its area.
            const Bodies parts(made.begin(), made.end());
            // Area alone would not show how the part is divided. Under the bar, the first block
            // gives 80 of the merged top's 180, as two strips of 40, and the counts below must
            // agree on that too.
            EXPECT_NEAR(TotalMeasure(parts), area, tolerance);
            EXPECT_EQ(parts.size(), common.size());
            EXPECT_EQ(FaceCount(parts), FaceCount(common));
            bool entire = false;
            ASSERT_EQ(history->GetOriginEntire(face, inputFace, entire), VEK_OK);
            EXPECT_EQ(entire, std::fabs(area - AreaOf(inputFace)) <= tolerance) << area << " of " << AreaOf(inputFace);
          }
        }
        // Each shared input face was counted once, so a longer list would hold a duplicate or a
        // face of no input.
        EXPECT_EQ(named, origins.faces.size());
      }
    }
  }
}

// The target is the upper box, so the expected order follows the arguments of Combine and not the
// position in space.
TEST(FaceHistory, OriginsAreTheInputsOwnFaceObjectsInInputOrder) {
  // The tool's top face and the target's bottom face lie in one plane: both make the result's bottom.
  const shared_ptr<IVEKTopolBody> upper = RealBox({0, 0, 1}, {2, 2, 2});
  const shared_ptr<IVEKTopolBody> lower = RealBox({0, 0, 0}, {2, 2, 1});
  vek_long error = 0;
  const Bodies results = Combine(upper, eVEKBooleanUnion, {lower}, error);
  ASSERT_EQ(results.size(), 1u);
  std::size_t sides = 0;
  for (const auto& face : FacesOf(results.front())) {
    const Origins origins = OriginsOf(results.front(), face);
    ASSERT_TRUE(origins.known);
    // The top and the bottom of the result come from one box each; only the merged sides have two
    // origins.
    if (origins.faces.size() != 2) continue;
    ++sides;
    // A side: the upper box's side first (the target), then the lower box's, each half of it.
    const auto upperFaces = FacesOf(upper);
    const auto lowerFaces = FacesOf(lower);
    EXPECT_NE(std::find(upperFaces.begin(), upperFaces.end(), origins.faces[0]), upperFaces.end());
    EXPECT_NE(std::find(lowerFaces.begin(), lowerFaces.end(), origins.faces[1]), lowerFaces.end());
    // Each box gives 2 of the side's area of 4.
    EXPECT_FALSE(origins.whole[0]);
    EXPECT_FALSE(origins.whole[1]);
  }
  // Without this count the test would pass if no side had been merged, as the loop would then skip
  // every face.
  EXPECT_EQ(sides, 4u);
}

// Boxes that lie apart stay two bodies after the union, so each result can be asked about a face
// of the other.
TEST(FaceHistory, RefusesFacesOfOtherBodiesAndOriginsOfOtherFaces) {
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {2, 2, 1});
  const shared_ptr<IVEKTopolBody> other = RealBox({5, 0, 0}, {6, 1, 1});
  vek_long error = 0;
  const Bodies results = Combine(box, eVEKBooleanUnion, {other}, error);
  ASSERT_EQ(results.size(), 2u);
  const shared_ptr<IVEKTopolFaceHistory> first = VEKKernelExtension<IVEKTopolFaceHistory>(results[0]);
  ASSERT_TRUE(first);
  const shared_ptr<IVEKTopolFace> foreign = FacesOf(results[1]).front();
  // Set to true beforehand, so that the check below shows that a refused call resets it. `entire`
  // is used the same way.
  bool known = true;
  vek_shared_array<shared_ptr<IVEKTopolFace>> origins;
  vek_shared_array<bool> whole;
  EXPECT_EQ(first->GetFaceOrigins(foreign, known, origins, whole), VEK_INVALID_ARGUMENT);
  EXPECT_FALSE(known);
  EXPECT_EQ(first->GetFaceOrigins(shared_ptr<IVEKTopolFace>(), known, origins, whole), VEK_INVALID_ARGUMENT);

  const shared_ptr<IVEKTopolFace> own = FacesOf(results[0]).front();
  const Origins named = OriginsOf(results[0], own);
  ASSERT_EQ(named.faces.size(), 1u);
  vek_shared_array<shared_ptr<IVEKTopolBody>> parts;
  bool entire = true;
  for (const auto& face : FacesOf(box)) {
    // Skips the one true origin; the box's other faces are real input faces, but not origins of
    // `own`.
    if (face == named.faces.front()) continue;
    EXPECT_EQ(first->MakeFacePart(own, face, parts), VEK_INVALID_ARGUMENT);
    EXPECT_EQ(first->GetOriginEntire(own, face, entire), VEK_INVALID_ARGUMENT);
  }
  // Now the origin is a true one, but for another result face, which must be refused as well.
  EXPECT_EQ(first->MakeFacePart(foreign, named.faces.front(), parts), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(first->GetOriginEntire(foreign, named.faces.front(), entire), VEK_INVALID_ARGUMENT);
  EXPECT_TRUE(parts.empty());
  EXPECT_FALSE(entire);
}

TEST(FaceHistory, InputsNoLongerHeldCannotBeNamed) {
  Bodies results;
  {
    vek_long error = 0;
    // The input boxes are temporaries that die with this statement, while `results` outlives it.
    results = Combine(RealBox({0, 0, 0}, {2, 2, 1}), eVEKBooleanUnion, {RealBox({1, 1, 0}, {3, 3, 2})}, error);
  }
  ASSERT_EQ(results.size(), 1u);
  const shared_ptr<IVEKTopolFaceHistory> history = VEKKernelExtension<IVEKTopolFaceHistory>(results.front());
  ASSERT_TRUE(history);
  bool known = true;
  vek_shared_array<shared_ptr<IVEKTopolFace>> origins;
  vek_shared_array<bool> whole;
  // The history itself still exists, but it does not keep its inputs alive. The answer is
  // therefore VEK_NOT_AVAILABLE, not the VEK_INVALID_ARGUMENT given for a wrong face.
  EXPECT_EQ(history->GetFaceOrigins(FacesOf(results.front()).front(), known, origins, whole), VEK_NOT_AVAILABLE);
  EXPECT_FALSE(known);
  EXPECT_TRUE(origins.empty());
}

TEST(FaceHistory, OnlyBooleanResultsOfferIt) {
  const shared_ptr<IVEKTopolBody> box = RealUnitCube();
  shared_ptr<IVEKTopolBody> copy;
  ASSERT_EQ(box->Copy(copy), VEK_OK);
  vek_shared_array<char> bytes;
  ASSERT_EQ(box->SaveToArray(bytes), VEK_OK);
  shared_ptr<IVEKTopolBody> restored;
  ASSERT_EQ(RealFactory()->RestoreBody(bytes, restored), VEK_OK);
  // A plain box, its copy, the box restored from its saved bytes and a sheet made of one of its
  // faces: none is the direct result of a Boolean.
  for (const auto& body : {box, copy, restored, SheetOf(FacesOf(box).front())}) {
    EXPECT_FALSE(VEKKernelExtension<IVEKTopolFaceHistory>(body));
    // The kernel body still answers for itself and the root.
    EXPECT_TRUE(VEKKernelExtension<IVEKTopolBody>(body));
    EXPECT_TRUE(VEKKernelExtension<IVEKUnknown>(body));
  }
  // A body from the fake kernel and a null body must give a null extension too, so callers can
  // test the result without checking the body first.
  EXPECT_FALSE(VEKKernelExtension<IVEKTopolFaceHistory>(MakeFakeBody(6)));
  EXPECT_FALSE(VEKKernelExtension<IVEKTopolFaceHistory>(shared_ptr<IVEKTopolBody>()));
}

}  // namespace
