#include "enumeration/candidate_pairs.h"

#include <algorithm>

namespace vek {

namespace {

// Wider than the gap that Box::Disjoint allows, so that rounding in the sweep loses no pair; the
// exact test decides.
constexpr double kSweepMargin = 2.384185791015625e-07;  // 2^-22

struct Interval {
  double start;
  double end;
  std::size_t index;
  bool isRecord;
};

// The boxes along x with finite bounds, ordered by start; the others go to `unbounded`.
std::vector<Interval> SortedIntervals(const std::vector<const Box*>& inputBoxes,
                                      const std::vector<const Box*>& recordBoxes,
                                      std::vector<std::size_t>& unboundedInputs,
                                      std::vector<std::size_t>& unboundedRecords) {
  std::vector<Interval> intervals;
  intervals.reserve(inputBoxes.size() + recordBoxes.size());
  for (const bool isRecord : {false, true}) {
    const std::vector<const Box*>& boxes = isRecord ? recordBoxes : inputBoxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (!boxes[i]->IsFinite()) {
        (isRecord ? unboundedRecords : unboundedInputs).push_back(i);
        continue;
      }
      const double margin = isRecord ? kSweepMargin : 0.0;
      intervals.push_back(Interval{boxes[i]->min[0] - margin, boxes[i]->max[0] + margin, i, isRecord});
    }
  }
  std::sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
    return a.start != b.start ? a.start < b.start : (a.isRecord != b.isRecord ? a.isRecord : a.index < b.index);
  });
  return intervals;
}

}  // namespace

std::vector<std::vector<std::size_t>> CandidatePairs(const std::vector<const Box*>& inputBoxes,
                                                     const std::vector<const Box*>& recordBoxes) {
  std::vector<std::vector<std::size_t>> pairs(inputBoxes.size());
  std::vector<std::size_t> unboundedInputs, unboundedRecords;
  const std::vector<Interval> intervals = SortedIntervals(inputBoxes, recordBoxes, unboundedInputs, unboundedRecords);

  // Boxes whose x interval has started and may not have ended, of each side.
  std::vector<const Interval*> active[2];
  for (const Interval& next : intervals) {
    std::vector<const Interval*>& others = active[next.isRecord ? 0 : 1];
    for (std::size_t k = 0; k < others.size();) {
      if (others[k]->end < next.start) {  // ended before this one starts, and before every later one
        others[k] = others.back();
        others.pop_back();
        continue;
      }
      const std::size_t input = next.isRecord ? others[k]->index : next.index;
      const std::size_t record = next.isRecord ? next.index : others[k]->index;
      if (!inputBoxes[input]->Disjoint(*recordBoxes[record])) pairs[input].push_back(record);
      ++k;
    }
    active[next.isRecord ? 1 : 0].push_back(&next);
  }
  // A box with a bound that is no number is apart from none.
  for (const std::size_t input : unboundedInputs)
    for (std::size_t record = 0; record < recordBoxes.size(); ++record)
      if (!inputBoxes[input]->Disjoint(*recordBoxes[record])) pairs[input].push_back(record);
  for (const std::size_t record : unboundedRecords)
    for (std::size_t input = 0; input < inputBoxes.size(); ++input)
      if (inputBoxes[input]->IsFinite() && !inputBoxes[input]->Disjoint(*recordBoxes[record]))
        pairs[input].push_back(record);
  for (std::vector<std::size_t>& list : pairs) std::sort(list.begin(), list.end());
  return pairs;
}

}  // namespace vek
