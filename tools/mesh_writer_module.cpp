// vekgeom's mesh writer module: named, coloured meshes written by assimp, through vekgeom's file sink.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <nlohmann/json.hpp>

#include "tools/file_sink.h"
#include "tools/output_modules.h"
#include "vek/platform.h"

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

aiMesh* MakeMesh(const NamedMesh& source, const std::string& name, unsigned int materialIndex, bool vertexColours,
                 float scale) {
  const unsigned int vertexCount = static_cast<unsigned int>(source.positions.size() / 3);
  aiMesh* mesh = new aiMesh();
  mesh->mName = aiString(name);
  mesh->mMaterialIndex = materialIndex;
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mNumVertices = vertexCount;
  mesh->mVertices = new aiVector3D[vertexCount];
  mesh->mNormals = new aiVector3D[vertexCount];
  for (unsigned int v = 0; v < vertexCount; ++v) {
    const float* p = &source.positions[3 * static_cast<std::size_t>(v)];
    mesh->mVertices[v] = aiVector3D(p[0] * scale, p[1] * scale, p[2] * scale);
  }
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

// The extensions that a glTF document's parts use: the keys of every "extensions" object in it.
void CollectExtensions(const nlohmann::json& value, std::set<std::string>& used) {
  if (value.is_object()) {
    for (const auto& item : value.items()) {
      if (item.key() == "extensions" && item.value().is_object())
        for (const auto& extension : item.value().items()) used.insert(extension.key());
      CollectExtensions(item.value(), used);
    }
  } else if (value.is_array()) {
    for (const nlohmann::json& item : value) CollectExtensions(item, used);
  }
}

// A glTF document that declares only the extensions it uses: assimp 5.2 declares some of its own
// (FB_ngon_encoding always, KHR_materials_volume for materials without a volume) that no part uses.
std::string WithoutUnusedExtensions(const std::string& text) {
  nlohmann::json document = nlohmann::json::parse(text);
  std::set<std::string> used;
  CollectExtensions(document, used);
  for (const char* key : {"extensionsUsed", "extensionsRequired"}) {
    if (!document.contains(key) || !document[key].is_array()) continue;
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& name : document[key])
      if (name.is_string() && used.count(name.get<std::string>()) != 0) kept.push_back(name);
    if (kept.empty()) document.erase(key);
    else document[key] = kept;
  }
  return document.dump();
}

std::uint32_t Uint32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void PutUint32At(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// Rewrites the glTF document of a .gltf file, or the JSON chunk of a .glb file (the first, after
// a 12-byte header, padded with spaces to four bytes), through WithoutUnusedExtensions.
bool DeclareOnlyUsedExtensions(std::string& bytes, bool binary) {
  try {
    if (!binary) {
      bytes = WithoutUnusedExtensions(bytes);
    } else {
      if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || bytes.compare(16, 4, "JSON") != 0) return false;
      const std::size_t length = Uint32At(bytes, 12);
      if (length > bytes.size() - 20) return false;
      std::string json = WithoutUnusedExtensions(bytes.substr(20, length));
      json.append((4 - json.size() % 4) % 4, ' ');
      bytes = bytes.substr(0, 20) + json + bytes.substr(20 + length);
      PutUint32At(bytes, 12, static_cast<std::uint32_t>(json.size()));
      PutUint32At(bytes, 8, static_cast<std::uint32_t>(bytes.size()));
    }
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

// A file that assimp writes, passed on to the sink as it comes.
class SinkStream final : public Assimp::IOStream {
 public:
  SinkStream(FileSink& sink, int file) : sink_(sink), file_(file) {}
  std::size_t Read(void*, std::size_t, std::size_t) override { return 0; }
  std::size_t Write(const void* data, std::size_t size, std::size_t count) override {
    if (!sink_.Write(file_, data, size * count)) return 0;
    written_ += size * count;
    return count;
  }
  // Only where it is already: the file goes out as it is written.
  aiReturn Seek(std::size_t offset, aiOrigin origin) override {
    const bool here = (origin == aiOrigin_SET && offset == written_) || (origin != aiOrigin_SET && offset == 0);
    return here ? aiReturn_SUCCESS : aiReturn_FAILURE;
  }
  std::size_t Tell() const override { return written_; }
  std::size_t FileSize() const override { return written_; }
  void Flush() override {}

 private:
  FileSink& sink_;
  int file_;
  std::size_t written_ = 0;
};

// A file that assimp writes, held whole in memory to be rewritten before it goes to the sink.
class HeldStream final : public Assimp::IOStream {
 public:
  explicit HeldStream(std::string& bytes) : bytes_(bytes) {}
  std::size_t Read(void*, std::size_t, std::size_t) override { return 0; }
  std::size_t Write(const void* data, std::size_t size, std::size_t count) override {
    const std::size_t length = size * count;
    if (bytes_.size() < at_ + length) bytes_.resize(at_ + length);
    bytes_.replace(at_, length, static_cast<const char*>(data), length);
    at_ += length;
    return count;
  }
  // As in a file, past the end too: what is skipped reads as zeros once written after.
  aiReturn Seek(std::size_t offset, aiOrigin origin) override {
    at_ = (origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? at_ : bytes_.size()) + offset;
    return aiReturn_SUCCESS;
  }
  std::size_t Tell() const override { return at_; }
  std::size_t FileSize() const override { return bytes_.size(); }
  void Flush() override {}

 private:
  std::string& bytes_;
  std::size_t at_ = 0;
};

// Where assimp's exporter writes: every file through the sink, the file at `held` (a glTF
// document) into `heldBytes` first.
class SinkSystem final : public Assimp::IOSystem {
 public:
  SinkSystem(FileSink& sink, std::string held, std::string& heldBytes)
      : sink_(sink), held_(std::move(held)), heldBytes_(heldBytes) {}
  bool Exists(const char*) const override { return false; }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (path == nullptr || mode == nullptr || std::strchr(mode, 'r') != nullptr) return nullptr;
    if (path == held_) return new HeldStream(heldBytes_);
    const int file = sink_.Start(path);
    return file < 0 ? nullptr : new SinkStream(sink_, file);
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

 private:
  FileSink& sink_;
  std::string held_;
  std::string& heldBytes_;
};

bool WriteMeshes(FileSink& sink, const std::string& path, const char* format, const std::vector<NamedMesh>& meshes,
                 double metresPerUnit, std::string& error) {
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
  // glTF's unit is the metre.
  const bool gltf = std::strcmp(format, "gltf2") == 0 || std::strcmp(format, "glb2") == 0;
  const float scale = gltf ? static_cast<float>(metresPerUnit) : 1.0f;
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
    scene.mMeshes[i] = MakeMesh(*written[i], name, i, vertexColours, scale);
    scene.mNumMeshes = i + 1;
    aiNode* node = new aiNode(name);
    node->mParent = scene.mRootNode;
    node->mMeshes = new unsigned int[1]{i};
    node->mNumMeshes = 1;
    scene.mRootNode->mChildren[i] = node;
    scene.mRootNode->mNumChildren = i + 1;
  }
  // A glTF document is held until it declares only what it uses; the sink takes the other files as
  // they are written. The document is started first, as the file that names the others.
  const int document = gltf ? sink.Start(path) : -1;
  if (gltf && document < 0) return false;
  std::string documentBytes;
  Assimp::Exporter exporter;
  exporter.SetIOHandler(new SinkSystem(sink, gltf ? path : std::string(), documentBytes));  // the exporter's
  if (exporter.Export(&scene, format, path, aiProcess_JoinIdenticalVertices) != AI_SUCCESS) {
    const std::string reason = exporter.GetErrorString();
    error = reason.substr(0, reason.find('\n'));
    if (error.empty()) error = "the mesh library could not write it";
    return false;
  }
  if (!gltf) return true;
  if (!DeclareOnlyUsedExtensions(documentBytes, std::strcmp(format, "glb2") == 0)) {
    error = "the mesh library wrote a glTF document that cannot be read back";
    return false;
  }
  return sink.Write(document, documentBytes.data(), documentBytes.size());
}

}  // namespace

}  // namespace vekgeom

extern "C" VEK_EXPORT bool vekgeom_write_meshes(vekgeom::FileSink& sink, const std::string& path, const char* format,
                                                const std::vector<vekgeom::NamedMesh>& meshes, double metresPerUnit,
                                                std::string& error) {
  try {
    return vekgeom::WriteMeshes(sink, path, format, meshes, metresPerUnit, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

static_assert(std::is_same<decltype(&vekgeom_write_meshes), vekgeom::WriteMeshesEntry>::value,
              "the mesh writer's entry point and vekgeom's call of it differ");
