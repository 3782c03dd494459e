/*
 * Answers geometric questions about a body by fetching its kernel body and asking that, and makes
 * block bodies through the kernel's factory. GetTopolBody may first load a deferred body from its
 * stream, so even a plain query can cause reading. MakeBoxBody and GetBodyBox pass on result
 * codes; the others fall back to a neutral value: the unchanged box, zero or false.
 */
#include "bodies/body_geometry.h"

#include "object_model/boost_names.h"
#include "vek/body_object.h"
#include "vek/kernel_extensions.h"

namespace vek {

namespace {

// The code and the handle are separate answers: the services can return VEK_OK and leave the
// factory null, so callers test both.
shared_ptr<IVEKTopolBodyFactory> Factory(vek_long& result) {
  shared_ptr<IVEKTopolBodyFactory> factory;
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  if (!services) {
    result = VEK_NOT_AVAILABLE;
    return factory;
  }
  result = services->GetTopolBodyFactory(factory);
  return factory;
}

}  // namespace

Box ExpandBox(const Box& box) {
  vek_long result = VEK_OK;
  const shared_ptr<IVEKTopolBodyFactory> factory = Factory(result);
  if (result != VEK_OK || !factory) return box;
  // Stays in force when the factory leaves it unwritten, as the call's code is not looked at. With
  // 0.001, an axis from 0 to 10 becomes -0.01 to 10.01; a flat axis stays flat.
  double factor = 0.001;
  factory->GetBoxMarginFactor(factor);
  Box expanded;
  for (int i = 0; i < 3; ++i) {
    const double extent = box.max[i] - box.min[i];
    expanded.min[i] = box.min[i] - factor * extent;
    expanded.max[i] = box.max[i] + factor * extent;
  }
  return expanded;
}

vek_long MakeBoxBody(const Box& box, shared_ptr<IVEKBody>& body, const GUID& id) {
  vek_long result = VEK_OK;
  const shared_ptr<IVEKTopolBodyFactory> factory = Factory(result);
  if (result != VEK_OK) return result;
  if (!factory) return VEK_OK;
  const double dx = box.max[0] - box.min[0];
  const double dy = box.max[1] - box.min[1];
  const double dz = box.max[2] - box.min[2];
  // Written as negated comparisons so that a NaN extent is refused too.
  if (!(dx > 0.0) || !(dy > 0.0) || !(dz > 0.0)) return VEK_NOT_AVAILABLE;
  // Centre of the bottom face, the z axis, then the extents.
  const double block[9] = {box.min[0] + dx / 2, box.min[1] + dy / 2, box.min[2], 0.0, 0.0, 1.0, dx, dy, dz};
  shared_ptr<IVEKTopolBody> kernelBody;
  result = factory->CreateBlock(block, kernelBody);
  if (result != VEK_OK) return result;
  if (!kernelBody) return VEK_OK;
  // Wrap gives `id` only to a newly made object; a null `id` leaves the GUID it was constructed
  // with.
  body = CBody::Wrap(kernelBody, id);
  return body ? VEK_OK : VEK_NOT_AVAILABLE;
}

vek_long GetBodyBox(const shared_ptr<IVEKBody>& body, Box& box) {
  if (!body) return VEK_INVALID_ARGUMENT;
  shared_ptr<IVEKTopolBody> kernelBody;
  const vek_long result = body->GetTopolBody(kernelBody);
  if (result != VEK_OK) return result;
  if (!kernelBody) return VEK_OK;
  return GetKernelBox(*kernelBody, box);
}

double GetBodyVolume(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernelBody;
  if (!body || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) return 0.0;
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  return kernelBody->GetMassProperties(1.0, properties) == VEK_OK ? properties[3] : 0.0;
}

bool IsBodyKindOne(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernelBody;
  if (!body || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) return false;
  // Starting at 0 makes a kind the kernel leaves unwritten count as not solid.
  int kind = 0;
  kernelBody->GetBodyKind(kind);
  return kind == eVEKBodySolid;
}

bool IsSuspect(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernelBody;
  if (!body || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) return false;
  const shared_ptr<IVEKTopolBooleanCheck> check = VEKKernelExtension<IVEKTopolBooleanCheck>(kernelBody);
  bool suspect = false;
  return check && check->GetSuspect(suspect) == VEK_OK && suspect;
}

}  // namespace vek
