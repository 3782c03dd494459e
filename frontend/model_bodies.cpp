/*
 * Loads a model's kernel bodies and gives each a GUID computed from a digest of its geometry.
 * LoadModelBodies hands the loaded bodies to WrapWithContentGuids, which gets the GUIDs from
 * ContentGuids, wraps the bodies with them, and leaves the names to be filled in afterwards. The
 * kernel bodies, wrapped bodies and names run in parallel: one index means the same body in all
 * three.
 */
#include "frontend/model_bodies.h"

#include <algorithm>
#include <array>
#include <string>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>

#include "object_model/boost_names.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

// The namespace of content GUIDs: every body GUID is a name in it.
const char* const kContentNamespace = "6f1d3c2a-9b0e-4c8e-a7d5-3e2b1f0c9a84";

// Puts the bytes together with the highest first, whatever the machine's byte order, so that the
// GUID reads like the UUID: bytes 00 11 22 33 give a Data1 of 0x00112233.
GUID FromUuid(const boost::uuids::uuid& uuid) {
  const std::uint8_t* b = uuid.data;
  GUID id;
  id.Data1 = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
  id.Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  id.Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  std::copy(b + 8, b + 16, id.Data4);
  return id;
}

}  // namespace

GUID ContentGuid(const shared_ptr<IVEKTopolBody>& body, int occurrence) {
  // The geometry's digest, not the kernel's bytes: the same solid read in another way, or saved and
  // read back, keeps its GUID.
  std::array<unsigned char, 20> digest;
  if (!body || VEK_System::DigestGeometry(body, digest) != VEK_OK) return guid_utils::null_guid();
  // Raw digest bytes, which may include zeros; the name is therefore passed on with its length.
  std::string name(digest.begin(), digest.end());
  // The first of several equal bodies gets no suffix, so its GUID is the same as if it were alone;
  // the third gets "#2".
  if (occurrence > 0) name += "#" + std::to_string(occurrence);
  static const boost::uuids::uuid space = boost::uuids::string_generator()(kContentNamespace);
  return FromUuid(boost::uuids::name_generator_sha1(space)(name.data(), name.size()));
}

std::vector<GUID> ContentGuids(const std::vector<shared_ptr<IVEKTopolBody>>& kernelBodies) {
  std::vector<GUID> used;
  for (const shared_ptr<IVEKTopolBody>& kernel : kernelBodies) {
    // Equal bodies of one model are told apart by how many came before them.
    GUID id = ContentGuid(kernel, 0);
    // For bodies A, B, A, A the third takes occurrence 1, and the fourth finds 0 and 1 used and
    // takes 2. The null GUID is let through repeated: a body without a digest gives it for every
    // occurrence, and the loop would not end.
    for (int occurrence = 1; !(id == guid_utils::null_guid()) && std::find(used.begin(), used.end(), id) != used.end();
         ++occurrence)
      id = ContentGuid(kernel, occurrence);
    used.push_back(id);
  }
  return used;
}

ModelBodies WrapWithContentGuids(const std::vector<shared_ptr<IVEKTopolBody>>& kernelBodies) {
  ModelBodies model;
  model.kernel = kernelBodies;
  // One empty name for each body, so that LoadModelBodies can fill them in by index.
  model.names.assign(kernelBodies.size(), std::string());
  const std::vector<GUID> ids = ContentGuids(kernelBodies);
  for (std::size_t i = 0; i < kernelBodies.size(); ++i)
    model.bodies.push_back(VEK_Geometry::Instance(kernelBodies[i], ids[i]));
  return model;
}

bool LoadModelBodies(const std::string& path, bool partial, ModelBodies& model, std::string& error) {
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  VEK_System::ModelAttributes attributes;
  VEK_System::LoadModelOptions options;
  options.partial = partial;
  if (VEK_System::LoadModel(path, kernelBodies, attributes, error, options) != VEK_OK) {
    // Clears what the caller's model held, but still passes on the missing parts, which ModelError
    // needs to tell whether --partial would help.
    model = ModelBodies();
    model.missing = attributes.missing;
    return false;
  }
  // Replaces the whole model, so names and missing parts must be set after it.
  model = WrapWithContentGuids(kernelBodies);
  // Bounded by both lists: bodies without attributes keep their empty names.
  for (std::size_t i = 0; i < attributes.bodies.size() && i < model.names.size(); ++i)
    model.names[i] = attributes.bodies[i].name;
  model.missing = attributes.missing;
  return true;
}

std::string ModelError(const std::string& error, const std::vector<VEK_System::ModelMissingPart>& missing) {
  return missing.empty() ? error : error + "; --partial reads the rest";
}

}  // namespace vekgeom
