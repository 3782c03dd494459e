// vekgeom's mesh writer module: one mesh written by assimp.
#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include <assimp/Exporter.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "tools/mesh_writer_module.h"
#include "vek/platform.h"

namespace {

void Report(const std::string& message, char* error, std::size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  const std::size_t length = std::min(message.size(), errorSize - 1);
  std::memcpy(error, message.data(), length);
  error[length] = '\0';
}

}  // namespace

extern "C" VEK_EXPORT int vekgeom_write_mesh(const char* path, const char* format, const float* vertices,
                                             const float* normals, std::size_t vertexCount, char* error,
                                             std::size_t errorSize) {
  if (vertexCount > std::numeric_limits<unsigned int>::max() / 3) {
    Report("too many triangles for one mesh", error, errorSize);
    return 0;
  }
  const unsigned int count = static_cast<unsigned int>(vertexCount);
  try {
    aiScene scene;
    scene.mRootNode = new aiNode();
    scene.mRootNode->mMeshes = new unsigned int[1]{0};
    scene.mRootNode->mNumMeshes = 1;
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene.mNumMaterials = 1;
    aiMesh* mesh = new aiMesh();
    scene.mMeshes = new aiMesh*[1]{mesh};
    scene.mNumMeshes = 1;
    mesh->mMaterialIndex = 0;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = count;
    mesh->mVertices = new aiVector3D[count];
    mesh->mNormals = new aiVector3D[count];
    for (unsigned int i = 0; i < count; ++i) {
      mesh->mVertices[i] = aiVector3D(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
      mesh->mNormals[i] = aiVector3D(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
    }
    mesh->mNumFaces = count / 3;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned int t = 0; t < mesh->mNumFaces; ++t) {
      aiFace& face = mesh->mFaces[t];
      face.mNumIndices = 3;
      face.mIndices = new unsigned int[3]{3 * t, 3 * t + 1, 3 * t + 2};
    }
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, format, path, aiProcess_JoinIdenticalVertices) != AI_SUCCESS) {
      Report(exporter.GetErrorString(), error, errorSize);
      return 0;
    }
  } catch (const std::exception& e) {
    Report(e.what(), error, errorSize);
    return 0;
  }
  return 1;
}
