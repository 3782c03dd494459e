#include "bodies/body_geometry.h"

#include <algorithm>
#include <cmath>

#include "object_model/boost_names.h"
#include "vek/body_object.h"

namespace vek {

namespace {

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

double BoxDiagonal(const double box[6]) {
  const double dx = box[3] - box[0];
  const double dy = box[4] - box[1];
  const double dz = box[5] - box[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void WidenBox(double box[6], const double other[6]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = std::min(box[i], other[i]);
    box[i + 3] = std::max(box[i + 3], other[i + 3]);
  }
}

void ExpandBox(const double box[6], double expanded[6]) {
  for (int i = 0; i < 6; ++i) expanded[i] = box[i];
  vek_long result = VEK_OK;
  const shared_ptr<IVEKTopolBodyFactory> factory = Factory(result);
  if (result != VEK_OK || !factory) return;
  double factor = 0.001;
  factory->GetBoxMarginFactor(factor);
  for (int i = 0; i < 3; ++i) {
    const double extent = box[i + 3] - box[i];
    expanded[i] = box[i] - factor * extent;
    expanded[i + 3] = box[i + 3] + factor * extent;
  }
}

vek_long MakeBoxBody(const double box[6], shared_ptr<IVEKBody>& body, const GUID& id) {
  vek_long result = VEK_OK;
  const shared_ptr<IVEKTopolBodyFactory> factory = Factory(result);
  if (result != VEK_OK) return result;
  if (!factory) return VEK_OK;
  const double dx = box[3] - box[0];
  const double dy = box[4] - box[1];
  const double dz = box[5] - box[2];
  if (!(dx > 0.0) || !(dy > 0.0) || !(dz > 0.0)) return VEK_NOT_AVAILABLE;
  // Centre of the bottom face, the z axis, then the extents.
  const double block[9] = {box[0] + dx / 2, box[1] + dy / 2, box[2], 0.0, 0.0, 1.0, dx, dy, dz};
  shared_ptr<IVEKTopolBody> kernelBody;
  result = factory->CreateBlock(block, kernelBody);
  if (result != VEK_OK) return result;
  if (!kernelBody) return VEK_OK;
  body = CBody::Wrap(kernelBody, id);
  return body ? VEK_OK : VEK_NOT_AVAILABLE;
}

vek_long GetBodyBox(const shared_ptr<IVEKBody>& body, double box[6]) {
  if (!body) return VEK_INVALID_ARGUMENT;
  shared_ptr<IVEKTopolBody> kernelBody;
  const vek_long result = body->GetTopolBody(kernelBody);
  if (result != VEK_OK) return result;
  if (!kernelBody) return VEK_OK;
  return kernelBody->GetBox(box);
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
  int kind = 0;
  kernelBody->GetBodyKind(kind);
  return kind == eVEKBodySolid;
}

bool BoxesDisjoint(const double a[6], const double b[6]) {
  constexpr double kGap = 1.1920928955078125e-07;  // 2^-23
  for (int i = 0; i < 3; ++i)
    if (a[i] - b[i + 3] > kGap || b[i] - a[i + 3] > kGap) return true;
  return false;
}

}  // namespace vek
