/*
 * Filters a body's faces down to those on a plane and asks the topology utilities for the
 * rectangle of each, keeping a planar face in the list even when it has none.
 */
#include "tools/face_rectangles.h"
#include "object_model/boost_names.h"

namespace vekgeom {

namespace {

bool IsPlanar(const shared_ptr<IVEKTopolFace>& face) {
  shared_ptr<IVEKTopolSurface> surface;
  vek_long type = eVEKSurfaceOther;
  return face && face->GetSurface(surface) == VEK_OK && surface && surface->GetSurfaceType(type) == VEK_OK &&
         type == eVEKSurfacePlane;
}

}  // namespace

std::vector<PlanarFace> FindPlanarFaces(IVEKTopolUtils& utils, const shared_ptr<IVEKTopolBody>& body) {
  std::vector<PlanarFace> planar;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (body->GetFaces(faces) != VEK_OK) return planar;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!IsPlanar(faces[i])) continue;
    PlanarFace face;
    // The index counts the skipped faces too: for a curved face followed by two planar ones, the
    // results carry 1 and 2.
    face.index = i;
    double transform[16] = {};
    bool ok = false;
    face.rectangle = utils.GetRectangle(faces[i], face.length, face.width, face.direction[0], face.direction[1],
                                        face.direction[2], transform, ok) == VEK_OK &&
                     ok;
    planar.push_back(face);
  }
  return planar;
}

}  // namespace vekgeom
