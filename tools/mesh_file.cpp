#include "tools/mesh_file.h"

#include <algorithm>
#include <cmath>

#include "tools/file_extension.h"
#include "tools/output_modules.h"

namespace vekgeom {

void NamedMesh::AppendTriangles(const float* xyz, const float* normalsOrNull, std::size_t count) {
  positions.insert(positions.end(), xyz, xyz + 9 * count);
  if (normalsOrNull != nullptr) {
    normals.insert(normals.end(), normalsOrNull, normalsOrNull + 9 * count);
    return;
  }
  for (std::size_t t = 0; t < count; ++t) {
    const float* p = xyz + 9 * t;
    const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const float v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n) c = length > 0.0f ? c / length : 0.0f;
    for (int corner = 0; corner < 3; ++corner) normals.insert(normals.end(), n, n + 3);
  }
}

const char* MeshFormatOfPath(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == "stl") return "stlb";
  if (extension == "obj") return "obj";
  // assimp's binary PLY writer stores vertex colours as floats under a header that says bytes, which
  // no reader can follow; its text PLY is right, and exact with nine digits a coordinate.
  if (extension == "ply") return "ply";
  if (extension == "glb") return "glb2";
  if (extension == "gltf") return "gltf2";
  return nullptr;
}

std::vector<std::string> MeshFilesOfPath(const std::string& path) {
  const std::string extension = LowerExtension(path);
  const std::string base = path.substr(0, path.size() - extension.size());
  if (extension == "gltf") return {path, base + "bin"};
  if (extension == "obj") return {path, base + "mtl"};
  return {path};
}

const char* MeshExtensionsText() { return ".glb, .gltf, .ply, .stl or .obj"; }

bool WriteMeshFile(const std::string& path, const char* format, const std::vector<NamedMesh>& meshes,
                   std::string& error) {
  const auto write = reinterpret_cast<WriteMeshesEntry>(
      LoadModuleEntry("the mesh writer", VEKGEOM_MESH_WRITER_MODULE, VEKGEOM_WRITE_MESHES_SYMBOL, error));
  return write != nullptr && write(path, format, meshes, error);
}

}  // namespace vekgeom
