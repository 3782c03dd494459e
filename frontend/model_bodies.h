// The bodies of a model file, identified by GUIDs derived from their own content.
#pragma once

#include <string>
#include <vector>

#include "object_model/boost_names.h"
#include "vek/body.h"
#include "vek/system_helpers.h"

namespace vekgeom {

struct ModelBodies {
  std::vector<shared_ptr<IVEKTopolBody>> kernel;      // in the order `vekgeom inspect` numbers them
  std::vector<shared_ptr<IVEKBody>> bodies;           // the same bodies, wrapped with their content GUIDs
  std::vector<std::string> names;                     // the same bodies' names; empty where the model has none
  std::vector<VEK_System::ModelMissingPart> missing;  // the parts of a STEP file that gave no body
};

// Loads a STEP or BREP model. A body's GUID is a name-based UUID of its kernel bytes (never of its
// name or colour), so the same model gives the same GUIDs in every run and an edited model keeps
// those of its unchanged bodies. A model with missing parts (VEK_System::ModelMissingPart) is read
// only `partial`; `model.missing` lists them either way.
// False with a one-line `error` when the model cannot be read.
bool LoadModelBodies(const std::string& path, bool partial, ModelBodies& model, std::string& error);
// The same for a whole model only.
inline bool LoadModelBodies(const std::string& path, ModelBodies& model, std::string& error) {
  return LoadModelBodies(path, false, model, error);
}
// The error of a model that vekgeom's commands did not read, with how --partial reads one whose
// only fault is `missing` parts.
std::string ModelError(const std::string& error, const std::vector<VEK_System::ModelMissingPart>& missing);
// Wraps kernel bodies made in code with their content GUIDs.
ModelBodies WrapWithContentGuids(const std::vector<shared_ptr<IVEKTopolBody>>& kernelBodies);
// The content GUIDs of a model's kernel bodies, as WrapWithContentGuids gives them.
std::vector<GUID> ContentGuids(const std::vector<shared_ptr<IVEKTopolBody>>& kernelBodies);

// The GUID of a kernel body's content (and of its occurrence among equal bodies, counted from
// 0); the null GUID, which gets a new GUID when wrapped, when the kernel cannot save the body.
GUID ContentGuid(const shared_ptr<IVEKTopolBody>& body, int occurrence);

}  // namespace vekgeom
