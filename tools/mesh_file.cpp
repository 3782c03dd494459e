#include "tools/mesh_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "tools/file_extension.h"

namespace vekgeom {

namespace {

// glTF's base colour is linear; the palette, like pictures and OBJ's diffuse colour, is sRGB.
float LinearFromSrgb(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

aiMaterial* MakeMaterial(const NamedMesh& mesh, const std::string& name) {
  aiMaterial* material = new aiMaterial();
  const aiString materialName(name);
  material->AddProperty(&materialName, AI_MATKEY_NAME);
  const aiColor4D colour(mesh.colour[0], mesh.colour[1], mesh.colour[2], 1.0f);
  material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
  const aiColor4D base(LinearFromSrgb(mesh.colour[0]), LinearFromSrgb(mesh.colour[1]), LinearFromSrgb(mesh.colour[2]),
                       1.0f);
  material->AddProperty(&base, 1, AI_MATKEY_BASE_COLOR);
  // A matte, non-metallic surface seen from both sides: the triangles of a sheet face either way.
  const float metallic = 0.0f;
  const float roughness = 0.7f;
  const int twoSided = 1;
  material->AddProperty(&metallic, 1, AI_MATKEY_METALLIC_FACTOR);
  material->AddProperty(&roughness, 1, AI_MATKEY_ROUGHNESS_FACTOR);
  material->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
  return material;
}

aiMesh* MakeMesh(const NamedMesh& source, const std::string& name, unsigned int materialIndex, bool vertexColours) {
  const unsigned int vertexCount = static_cast<unsigned int>(source.positions.size() / 3);
  aiMesh* mesh = new aiMesh();
  mesh->mName = aiString(name);
  mesh->mMaterialIndex = materialIndex;
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mNumVertices = vertexCount;
  mesh->mVertices = new aiVector3D[vertexCount];
  mesh->mNormals = new aiVector3D[vertexCount];
  std::memcpy(static_cast<void*>(mesh->mVertices), source.positions.data(), sizeof(float) * 3 * vertexCount);
  std::memcpy(static_cast<void*>(mesh->mNormals), source.normals.data(), sizeof(float) * 3 * vertexCount);
  if (vertexColours) {
    mesh->mColors[0] = new aiColor4D[vertexCount];
    std::fill(mesh->mColors[0], mesh->mColors[0] + vertexCount,
              aiColor4D(source.colour[0], source.colour[1], source.colour[2], 1.0f));
  }
  mesh->mNumFaces = vertexCount / 3;
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (unsigned int t = 0; t < mesh->mNumFaces; ++t) {
    aiFace& face = mesh->mFaces[t];
    face.mNumIndices = 3;
    face.mIndices = new unsigned int[3]{3 * t, 3 * t + 1, 3 * t + 2};
  }
  return mesh;
}

}  // namespace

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

const char* MeshExtensionsText() { return ".glb, .gltf, .ply, .stl or .obj"; }

bool WriteMeshFile(const std::string& path, const char* format, const std::vector<NamedMesh>& meshes,
                   std::string& error) {
  std::vector<const NamedMesh*> written;
  for (const NamedMesh& mesh : meshes) {
    if (mesh.TriangleCount() == 0 || mesh.normals.size() != mesh.positions.size()) continue;
    // assimp counts a mesh's vertices in 32 bits.
    if (mesh.positions.size() / 3 > std::numeric_limits<unsigned int>::max() / 2) {
      error = mesh.name + " has too many triangles for one mesh";
      return false;
    }
    written.push_back(&mesh);
  }
  if (written.empty()) {
    error = "there are no triangles to write";
    return false;
  }
  // glTF viewers multiply vertex colours into the material's; PLY has no materials.
  const bool vertexColours = std::strcmp(format, "ply") == 0;
  // OBJ reads a space in a group or material name as the start of another name.
  const bool spacelessNames = std::strcmp(format, "obj") == 0;
  const unsigned int count = static_cast<unsigned int>(written.size());
  aiScene scene;  // frees everything below
  scene.mRootNode = new aiNode("vekgeom");
  scene.mMaterials = new aiMaterial*[count];
  scene.mMeshes = new aiMesh*[count];
  scene.mRootNode->mChildren = new aiNode*[count];
  for (unsigned int i = 0; i < count; ++i) {
    std::string name = written[i]->name;
    if (spacelessNames) std::replace(name.begin(), name.end(), ' ', '_');
    scene.mMaterials[i] = MakeMaterial(*written[i], name);
    scene.mNumMaterials = i + 1;
    scene.mMeshes[i] = MakeMesh(*written[i], name, i, vertexColours);
    scene.mNumMeshes = i + 1;
    aiNode* node = new aiNode(name);
    node->mParent = scene.mRootNode;
    node->mMeshes = new unsigned int[1]{i};
    node->mNumMeshes = 1;
    scene.mRootNode->mChildren[i] = node;
    scene.mRootNode->mNumChildren = i + 1;
  }
  Assimp::Exporter exporter;
  if (exporter.Export(&scene, format, path, aiProcess_JoinIdenticalVertices) != AI_SUCCESS) {
    const std::string reason = exporter.GetErrorString();
    error = reason.substr(0, reason.find('\n'));
    if (error.empty()) error = "the mesh library could not write it";
    return false;
  }
  return true;
}

}  // namespace vekgeom
