// A batch's progress while it runs: models ended of the total, the failures among them, and an
// estimate of the time left from the pace so far; on stderr, redrawn in place, when that is a
// terminal (tools/progress.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "tools/batch_result.h"
#include "tools/progress.h"

namespace vekgeom {

class BatchProgress {
 public:
  // `total` models, of which `kept` already have their results.
  BatchProgress(std::size_t total, std::size_t kept);

  void Ended(const ModelResult& result);
  // "5/12 models, 1 failed, about 40 s left".
  std::string Text() const;
  void Finish() { display_.Finish(); }

 private:
  using Clock = std::chrono::steady_clock;

  ProgressDisplay display_;
  std::size_t total_;
  std::size_t kept_;
  std::size_t ended_ = 0;
  std::size_t failed_ = 0;
  Clock::time_point started_;
};

// "40 s", "12 min", "3.5 h".
std::string DurationText(double seconds);

}  // namespace vekgeom
