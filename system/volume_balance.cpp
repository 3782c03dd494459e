#include "system/volume_balance.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "vek/kernel.h"

namespace VEK_System {

namespace {

// The kernel's volumes of solids with planes and quadrics are exact; of free-form solids, good to a
// few millionths.
constexpr double kRelativeError = 1e-5;

}  // namespace

VolumeBalance::VolumeBalance(vek_long operation, const std::vector<double>& inputVolumes, bool enclosed)
    : operation_(operation), inputs_(inputVolumes), enclosed_(enclosed) {}

bool VolumeBalance::Holds(const std::vector<double>& resultVolumes) const {
  if (inputs_.empty()) return true;
  const double largestInput = *std::max_element(inputs_.begin(), inputs_.end());
  const double result = std::accumulate(resultVolumes.begin(), resultVolumes.end(), 0.0);
  const double slack = kRelativeError * std::max(largestInput, result);
  for (const double volume : resultVolumes)
    if (!(volume > 0.0)) return false;  // a solid turned inside out, or none at all
  const double target = inputs_.front();
  const double tools = std::accumulate(inputs_.begin() + 1, inputs_.end(), 0.0);
  switch (operation_) {
    case eVEKBooleanUnion:
      return result >= largestInput - slack && result <= target + tools + slack;
    case eVEKBooleanSubtract:
      if (enclosed_) return std::fabs(result - (target - tools)) <= slack;
      return result >= target - tools - slack && result <= target + slack;
    case eVEKBooleanCommon:
      return result <= std::min(target, tools) + slack;
    default:
      return true;
  }
}

}  // namespace VEK_System
