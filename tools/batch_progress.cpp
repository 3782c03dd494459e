/*
 * Counts ended and failed models, and passes a percentage and a line of text to the display after
 * each one. Results kept from before count as progress. They stay out of the pace, which comes
 * from this run alone.
 */
#include "tools/batch_progress.h"

#include <cmath>
#include <cstdio>

namespace vekgeom {

BatchProgress::BatchProgress(std::size_t total, std::size_t kept) : total_(total), kept_(kept), started_(Clock::now()) {
  display_.Update(total_ > 0 ? static_cast<long>(100 * kept_ / total_) : 100, Text());
}

void BatchProgress::Ended(const ModelResult& result) {
  ++ended_;
  if (result.outcome != ModelOutcome::kDone) ++failed_;
  display_.Update(static_cast<long>(100 * (kept_ + ended_) / total_), Text());
}

std::string BatchProgress::Text() const {
  std::string text = std::to_string(kept_ + ended_) + "/" + std::to_string(total_) + " models";
  if (failed_ > 0) text += ", " + std::to_string(failed_) + " failed";
  const std::size_t left = total_ - kept_ - ended_;
  if (ended_ > 0 && left > 0) {
    // The pace of this run so far, whatever number of models runs at once.
    const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
    // With 2 ended in 20 s and 6 left: 20 / 2 * 6 = 60 s.
    text += ", about " + DurationText(elapsed / static_cast<double>(ended_) * static_cast<double>(left)) + " left";
  }
  return text;
}

std::string DurationText(double seconds) {
  char text[32];
  // 90 s shows as "2 min", since 1.5 is rounded up; hours are rounded to the nearest tenth.
  if (seconds < 90) std::snprintf(text, sizeof text, "%.0f s", std::ceil(seconds));
  else if (seconds < 90 * 60) std::snprintf(text, sizeof text, "%.0f min", std::ceil(seconds / 60));
  else std::snprintf(text, sizeof text, "%.1f h", seconds / 3600);
  return text;
}

}  // namespace vekgeom
