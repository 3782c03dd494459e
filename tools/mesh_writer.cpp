/*
 * Chooses a mesh format from a file name and writes the mesh through a function found in a shared
 * module at run time. WriteMeshFile calls LoadWriter on each write and passes the module plain
 * pointers, a count and a fixed buffer for its error text. A module that cannot be found, loaded
 * or entered fails the write with a message.
 */
#include "tools/mesh_writer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "tools/mesh_writer_module.h"

namespace vekgeom {

namespace {

// The writer module lies beside the vekgeom program in the build tree and in the library folder of
// an installed one.
VekgeomWriteMesh LoadWriter(std::string& error) {
  std::error_code status;
  // The link names the running executable, so the search does not depend on the current folder or
  // on PATH.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", status);
  if (status) {
    error = "the mesh writer cannot be found: " + status.message();
    return nullptr;
  }
  const std::filesystem::path folder = program.parent_path();
  void* handle = nullptr;
  std::filesystem::path module;
  for (const std::filesystem::path& candidate :
       {folder / VEKGEOM_MESH_WRITER_MODULE, folder / VEKGEOM_INSTALLED_MODULE_DIR / VEKGEOM_MESH_WRITER_MODULE}) {
    module = candidate;
    // RTLD_NOW resolves the module's functions here, so an unresolved one makes this candidate
    // fail instead of stopping the program during a write.
    handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) {
    error = "the mesh writer " + std::string(VEKGEOM_MESH_WRITER_MODULE) + " cannot be loaded beside " +
            program.string();
    return nullptr;
  }
  // The module stays loaded until the program ends.
  const auto writer = reinterpret_cast<VekgeomWriteMesh>(::dlsym(handle, VEKGEOM_WRITE_MESH_SYMBOL));
  if (writer == nullptr) error = "the mesh writer " + module.string() + " has no entry point";
  return writer;
}

}  // namespace

const char* MeshFormat(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder: in "/a.b/mesh" the dot is at 2 and the slash
  // at 4, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return nullptr;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // assimp's exporter ids.
  if (extension == "stl") return "stlb";
  if (extension == "obj") return "obj";
  if (extension == "ply") return "plyb";
  return nullptr;
}

bool WriteMeshFile(const std::string& path, const char* format, const std::vector<float>& vertices,
                   const std::vector<float>& normals, std::string& error) {
  const VekgeomWriteMesh writer = LoadWriter(error);
  if (writer == nullptr) return false;
  char message[512] = "";
  // The count is in vertices and follows the shorter array, so neither is read past its end: 18
  // position floats with 9 normal floats give 3 vertices. A return of 1 means success; otherwise
  // message becomes the error.
  if (writer(path.c_str(), format, vertices.data(), normals.data(), std::min(vertices.size(), normals.size()) / 3,
             message, sizeof message) == 1)
    return true;
  error = message;
  return false;
}

}  // namespace vekgeom
