#include "tools/mesh_file.h"

#include <algorithm>
#include <cmath>

#include "tools/command_line.h"
#include "tools/file_extension.h"
#include "tools/output_files.h"
#include "tools/output_modules.h"

namespace vekgeom {

void NamedMesh::AppendTriangles(const float* xyz, const float* normalsOrNull, std::size_t count) {
  for (std::size_t t = 0; t < count; ++t) {
    const float* p = xyz + 9 * t;
    const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const float v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    const float w[3] = {p[6] - p[3], p[7] - p[4], p[8] - p[5]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Twice the area against the longest side squared: the height over that side relative to it.
    const float longest = std::max({u[0] * u[0] + u[1] * u[1] + u[2] * u[2], v[0] * v[0] + v[1] * v[1] + v[2] * v[2],
                                    w[0] * w[0] + w[1] * w[1] + w[2] * w[2]});
    if (!(length > 1e-6f * longest)) continue;
    positions.insert(positions.end(), p, p + 9);
    if (normalsOrNull != nullptr) {
      normals.insert(normals.end(), normalsOrNull + 9 * t, normalsOrNull + 9 * t + 9);
      continue;
    }
    for (float& c : n) c /= length;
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
                   double metresPerUnit, std::vector<std::string>& written, std::string& error) {
  written.clear();
  const auto write = reinterpret_cast<WriteMeshesEntry>(
      LoadModuleEntry("the mesh writer", VEKGEOM_MESH_WRITER_MODULE, VEKGEOM_WRITE_MESHES_SYMBOL, error));
  OutputFiles files;
  if (write == nullptr || !write(files, path, format, meshes, metresPerUnit, error)) {
    // A file that could not be written is the cause of the writer's failure.
    error = files.Flush() ? "cannot write " + Quoted(path) + ": " + error : files.Error();
    return false;
  }
  if (!files.Commit()) {
    error = files.Error();
    return false;
  }
  written = files.Paths();
  return true;
}

}  // namespace vekgeom
