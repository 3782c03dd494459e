// Boxes that contain shapes, cheap enough to take of every body and face.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include "utils/box.h"

namespace VEK_System {
namespace occt {

// A box that contains the face's geometry, tolerances left out: exact on planes (through their
// edges), cylinders, cones, spheres and tori; around the control points of a Bezier surface, or of
// the part of a B-spline surface that the face covers, refined once (so it may be somewhat larger
// than the face there); and the optimal box, computed with an optimiser, on other surfaces
// (revolution, extrusion, offset), whose cheap box is only sampled and could miss part of the face.
// False when the face has no geometry.
bool FaceBox(const TopoDS_Face& face, vek::Box& box);

// A box around FaceBox's box of the face, from control points alone, for the faces whose FaceBox
// refines control points or needs the optimiser: around all the control points of a B-spline
// surface, around what turning the control points of the curve of a surface of revolution about its
// axis sweeps, or around what moving those of the curve of a surface of extrusion along its
// direction over the face's range sweeps. It may be much larger than the face. False for other
// faces, and for a B-spline surface ruled in one direction (the optimiser may take its box from its
// edges).
bool FaceBoxBound(const TopoDS_Face& face, vek::Box& box);

// A box that holds ShapeBox's box of the same faces: their bounds where they have one (so no face
// that has a bound needs the optimiser), FaceBox's boxes (given by `faceBox`) of the others, and the
// free edges and vertices. False when there is nothing to box.
bool ShapeBoxBound(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces,
                   const std::function<bool(std::size_t, vek::Box&)>& faceBox, vek::Box& box);

// The box around the faces' boxes and the free edges and vertices of `shape`: the same box as
// widening by each of them, without the boxes that cannot widen it. `faceBox` gives the FaceBox of
// faces[i]. Faces with a bound come last, those reaching furthest out first, and a face whose bound
// the box already holds is passed over: its own box lies within the bound. False when there is
// nothing to box.
bool ShapeBox(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces,
              const std::function<bool(std::size_t, vek::Box&)>& faceBox, vek::Box& box);

// The box of what a shape holds besides faces: its free edges and free vertices. False when there is none.
bool FreeEdgesAndVerticesBox(const TopoDS_Shape& shape, vek::Box& box);

// The corners of a box that is not void.
vek::Box ToBox(const Bnd_Box& bounds);

// Widens `box` to take in `other`; `empty` tells that `box` holds nothing yet, and is cleared.
void Widen(vek::Box& box, const vek::Box& other, bool& empty);

}  // namespace occt
}  // namespace VEK_System
