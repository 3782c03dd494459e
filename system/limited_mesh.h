// OCCT's incremental mesher with a bound on the triangles it makes.
//
// A caller that throws a mesh away when it has too many triangles (and meshes
// again more coarsely) need not finish it: the mesher starts no further face
// once the faces meshed so far have more triangles than the limit. Faces that
// other threads are meshing at that moment still finish. A mesh that stopped
// is incomplete and is reported as over the limit; a mesh within the limit is
// the same as the plain mesher's.
#pragma once

#include <cstddef>

#include <IMeshTools_Parameters.hxx>
#include <TopoDS_Shape.hxx>

namespace VEK_System {

struct LimitedMeshResult {
  std::size_t triangles = 0;  // of the faces meshed
  bool overLimit = false;     // more triangles than the limit: the mesh may be incomplete
};

// Meshes the shape's faces into the shape, as BRepMesh_IncrementalMesh(shape,
// parameters) does, with the same algorithm; `limit` 0 sets no bound.
LimitedMeshResult MeshWithTriangleLimit(const TopoDS_Shape& shape, const IMeshTools_Parameters& parameters,
                                        std::size_t limit);

}  // namespace VEK_System
