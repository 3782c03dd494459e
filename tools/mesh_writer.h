// Writing a mesh file from vekgeom. The writing lives in a module of its own that vekgeom loads only
// when it writes a mesh, so that its other work does not pay for loading the mesh-format library.
#pragma once

#include <string>
#include <vector>

namespace vekgeom {

// The mesh format of a file name by its extension: "stl", "obj" or "ply" in any case; null for others.
const char* MeshFormat(const std::string& path);

// Writes one mesh of unindexed triangles (three floats a vertex, three vertices a triangle) with a
// normal per vertex in the given format; false with `error` when the file or the writer fails.
bool WriteMeshFile(const std::string& path, const char* format, const std::vector<float>& vertices,
                   const std::vector<float>& normals, std::string& error);

}  // namespace vekgeom
