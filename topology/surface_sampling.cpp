// Projection of points onto a surface and evaluation of a surface, in bulk.
#include <limits>

#include "object_model/boost_names.h"
#include "topology/topol_utils.h"

namespace {

// What an element holds when the kernel wrote nothing into it: never a believable value.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

}  // namespace

vek_long CVEKTopolUtils::ProjectPoints(const shared_ptr<IVEKTopolSurface>& surface,
                                       const vek_shared_array<VEKPoint3>& points,
                                       vek_shared_array<boost::array<double, 5>>& results) {
  if (!surface || points.empty()) return VEK_INVALID_ARGUMENT;
  results.resize(points.size());
  results.detach();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const VEKPoint3& point = points[i];
    results[i].fill(kNoValue);
    // A point the kernel cannot project keeps the NaN values: the result code is not passed on.
    surface->Project(point[0], point[1], point[2], results[i]);
  }
  return VEK_OK;
}

vek_long CVEKTopolUtils::EvaluateParameters(const shared_ptr<IVEKTopolSurface>& surface,
                                            const vek_shared_array<VEKParameterPair>& parameters,
                                            vek_shared_array<boost::array<double, 6>>& results,
                                            vek_shared_array<bool>& valid) {
  if (!surface || parameters.empty()) return VEK_INVALID_ARGUMENT;
  results.resize(parameters.size());
  results.detach();
  valid.resize(parameters.size());
  valid.detach();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    boost::array<double, 6> values;
    values.fill(kNoValue);
    valid[i] = surface->Evaluate(parameters[i][0], parameters[i][1], nullptr, values) == VEK_OK;
    results[i] = values;
  }
  return VEK_OK;
}
