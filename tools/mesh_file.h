// Mesh files (STL, OBJ, PLY, glTF 2) written through assimp in the mesh writer module
// (tools/output_modules.h): one named, coloured mesh per part.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vekgeom {

// Unindexed triangles: 9 floats of positions per triangle and as many of per-vertex normals.
struct NamedMesh {
  std::string name;
  std::array<float, 3> colour = {{0.7f, 0.7f, 0.7f}};  // RGB in 0..1
  std::vector<float> positions;
  std::vector<float> normals;

  std::size_t TriangleCount() const { return positions.size() / 9; }
  // Appends `count` triangles, leaving out those of no area (within a float's precision); without
  // normals of the same length each gets its plane's normal.
  void AppendTriangles(const float* xyz, const float* normalsOrNull, std::size_t count);
};

// assimp's exporter for the file's extension (.stl, .obj, .ply, .glb, .gltf); null for another.
const char* MeshFormatOfPath(const std::string& path);
// The files a mesh file at `path` is written as: itself, and the buffer (.gltf) or material (.obj)
// file that goes beside it.
std::vector<std::string> MeshFilesOfPath(const std::string& path);
// The extensions MeshFormatOfPath takes, for messages.
const char* MeshExtensionsText();

// The length of the meshes' unit in metres where a model does not say: millimetres, the unit of
// the kernel's models and of the STEP reader's lengths.
constexpr double kDefaultMetresPerUnit = 0.001;

// Writes the meshes that hold triangles, each with its name and colour where the format keeps them
// (glTF and OBJ: names and material colours, OBJ with '_' for spaces; PLY: vertex colours; STL:
// neither). glTF files are in metres, as glTF wants them: their coordinates are the meshes' times
// `metresPerUnit`; the other formats keep the meshes' unit. `written` receives every file written:
// the file, and the .bin beside a .gltf file or the .mtl beside an .obj file. The files are written as
// every output is (tools/output_files.h): whole, or not at all. False with a one-line `error`
// ("cannot write 'PATH': why") when there are no triangles, the mesh writer module cannot be loaded,
// assimp cannot make the file or a file cannot be written.
bool WriteMeshFile(const std::string& path, const char* format, const std::vector<NamedMesh>& meshes,
                   double metresPerUnit, std::vector<std::string>& written, std::string& error);

}  // namespace vekgeom
