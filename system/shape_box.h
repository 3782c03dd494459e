// Boxes that contain shapes, cheap enough to take of every body and face.
#pragma once

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace VEK_System {
namespace occt {

// A box that contains the face's geometry, tolerances left out: exact on planes (through their
// edges), cylinders, cones, spheres and tori; around the control points of a Bezier surface, or of
// the part of a B-spline surface that the face covers, refined once (so it may be somewhat larger
// than the face there); and the optimal box, computed with an optimiser, on other surfaces
// (revolution, extrusion, offset), whose cheap box is only sampled and could miss part of the face.
// False when the face has no geometry.
bool FaceBox(const TopoDS_Face& face, double box[6]);

// The box of what a shape holds besides faces: its free edges and free vertices. False when there is none.
bool FreeEdgesAndVerticesBox(const TopoDS_Shape& shape, double box[6]);

// Widens `box` to take in `other`; `empty` tells that `box` holds nothing yet, and is cleared.
void Widen(double box[6], const double other[6], bool& empty);

}  // namespace occt
}  // namespace VEK_System
