// The boxes of bodies and faces against the boxes of every face, on shapes made with OCCT itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include <BRepAdaptor_Surface.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "system/shape_box.h"
#include "tests/support/occt_shapes.h"

namespace {

using namespace VEK_System::occt;

// Compares the box and the box bound of a whole shape with what its single faces give. FacesOf
// lists the faces in map order, and the index handed to each callback is a position in that list,
// so list and shape must belong together. The first test merges FaceBox over every face with Widen
// and expects ShapeBox to arrive at the same numbers. The second expects the bounds, of single
// faces and of the shape, to hold the matching boxes. Both count inside the callbacks which faces
// were asked for.
std::vector<TopoDS_Face> FacesOf(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(shape, TopAbs_FACE, map);
  std::vector<TopoDS_Face> faces;
  // OCCT's indexed maps count from 1, so face i of the map lands at faces[i - 1].
  for (int i = 1; i <= map.Extent(); ++i) faces.push_back(TopoDS::Face(map(i)));
  return faces;
}

bool IsTurned(const TopoDS_Face& face) {
  // Standard_False skips restricting the surface to the face's parameter range, which its kind
  // does not depend on.
  return BRepAdaptor_Surface(face, Standard_False).GetType() == GeomAbs_SurfaceOfRevolution;
}

TEST(ShapeBox, IsTheBoxOfEveryFaceAndAsksOnlyForTheFacesThatCanWidenIt) {
  struct Case {
    const char* name;
    TopoDS_Shape shape;
    bool turnedFacesInside;  // every turned face lies inside the others' boxes
  };
  const Case cases[] = {
      {"hub alone: its flank reaches out furthest", vek_test::TurnedHub(), false},
      {"hub with blades reaching far past its flank", vek_test::HubWithBlades(3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.shape.IsNull());
    const std::vector<TopoDS_Face> faces = FacesOf(c.shape);
    int turned = 0;
    bool bSplines = false;
    bool expected = true;
    vek::Box all;
    for (const TopoDS_Face& face : faces) {
      turned += IsTurned(face) ? 1 : 0;
      bSplines = bSplines || BRepAdaptor_Surface(face, Standard_False).GetType() == GeomAbs_BSplineSurface;
      vek::Box box;
      ASSERT_TRUE(FaceBox(face, box));
      Widen(all, box, expected);
      // A bound holds the face's box.
      vek::Box bound;
      // A false return means that the face has no bound, which is allowed here; the other test
      // demands bounds for certain kinds.
      if (!FaceBoxBound(face, bound)) continue;
      for (int i = 0; i < 3; ++i) {
        EXPECT_LE(bound.min[i], box.min[i]);
        EXPECT_GE(bound.max[i], box.max[i]);
      }
    }
    // Without turned faces in the shape, the count of turned faces asked for would prove nothing.
    ASSERT_GE(turned, 2);
    // B-spline faces stand for the blades: the hub alone has none, the hub with blades has some.
    EXPECT_EQ(bSplines, c.turnedFacesInside);

    int turnedAsked = 0;
    vek::Box box;
    ASSERT_TRUE(ShapeBox(
        c.shape, faces,
        [&](std::size_t i, vek::Box& part) {
          turnedAsked += IsTurned(faces[i]) ? 1 : 0;
          return FaceBox(faces[i], part);
        },
        box));
    // Bit for bit: the box sets the tessellation's tolerance.
    EXPECT_EQ(box.min, all.min);
    EXPECT_EQ(box.max, all.max);
    // With blades, no turned face can widen the box, so none may be asked for. On the hub alone
    // the flank sets the box, so at least one must be.
    if (c.turnedFacesInside) EXPECT_EQ(turnedAsked, 0);
    else EXPECT_GT(turnedAsked, 0);
  }
}

TEST(ShapeBox, BoundsHoldTheBoxesWithoutTheOptimiser) {
  struct Case {
    const char* name;
    TopoDS_Shape shape;
    GeomAbs_SurfaceType bounded;  // a kind of face that must have a bound
  };
  const Case cases[] = {
      {"hub: turned faces", vek_test::TurnedHub(), GeomAbs_SurfaceOfRevolution},
      {"hub with blades: B-spline faces", vek_test::HubWithBlades(3), GeomAbs_BSplineSurface},
      {"slanted prism: a surface of extrusion", vek_test::SlantedPrism(), GeomAbs_SurfaceOfExtrusion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.shape.IsNull());
    const std::vector<TopoDS_Face> faces = FacesOf(c.shape);
    int bounded = 0;
    for (const TopoDS_Face& face : faces) {
      vek::Box bound;
      if (!FaceBoxBound(face, bound)) continue;
      // Every bound is checked below, but only faces of the kind named in the case are counted.
      bounded += BRepAdaptor_Surface(face, Standard_False).GetType() == c.bounded ? 1 : 0;
      vek::Box box;
      ASSERT_TRUE(FaceBox(face, box));
      for (int i = 0; i < 3; ++i) {
        EXPECT_LE(bound.min[i], box.min[i]);
        EXPECT_GE(bound.max[i], box.max[i]);
      }
    }
    // Keeps the loop from passing merely because every face was skipped.
    EXPECT_GT(bounded, 0);

    // The shape's bound holds its box, and asks for no face that has a bound of its own.
    const auto faceBox = [&](std::size_t i, vek::Box& part) { return FaceBox(faces[i], part); };
    vek::Box box;
    ASSERT_TRUE(ShapeBox(c.shape, faces, faceBox, box));
    int asked = 0;
    vek::Box bound;
    ASSERT_TRUE(ShapeBoxBound(
        c.shape, faces,
        [&](std::size_t i, vek::Box& part) {
          vek::Box unused;
          // Asking for the face's bound again inside the callback shows whether ShapeBoxBound
          // could have done without its box.
          asked += FaceBoxBound(faces[i], unused) ? 1 : 0;
          return faceBox(i, part);
        },
        bound));
    EXPECT_EQ(asked, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_LE(bound.min[i], box.min[i]);
      EXPECT_GE(bound.max[i], box.max[i]);
    }
  }
}

}  // namespace
