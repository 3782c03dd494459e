// The pairs of an input face and a record face whose boxes are not apart, found by sorting the
// boxes along x and sweeping, instead of testing every pair.
#pragma once

#include <cstddef>
#include <vector>

#include "utils/box.h"

namespace vek {

// For each input box, the indices of the record boxes that are not apart from it (Box::Disjoint
// false), in ascending order.
std::vector<std::vector<std::size_t>> CandidatePairs(const std::vector<const Box*>& inputBoxes,
                                                     const std::vector<const Box*>& recordBoxes);

}  // namespace vek
