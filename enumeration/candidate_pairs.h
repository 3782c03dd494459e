// The pairs of an input face and a record face whose boxes are not apart, found by sorting the
// boxes along x and sweeping, instead of testing every pair.
#pragma once

#include <cstddef>
#include <vector>

namespace vek {

// For each input box, the indices of the record boxes that are not apart from it (BoxesDisjoint
// false), in ascending order. Boxes are six doubles: minimum x, y, z, then maximum x, y, z.
std::vector<std::vector<std::size_t>> CandidatePairs(const std::vector<const double*>& inputBoxes,
                                                     const std::vector<const double*>& recordBoxes);

}  // namespace vek
