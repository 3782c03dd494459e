/*
 * Keeps one progress line on stderr and rewrites it in place. Stage and both forms of Update end
 * in Update(long), which draws only on a terminal and only when the percentage differs from the
 * one shown. Finish wipes the line, and the destructor calls it.
 */
#include "tools/progress.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace vekgeom {

ProgressDisplay::ProgressDisplay() : terminal_(isatty(STDERR_FILENO) == 1) {}

ProgressDisplay::~ProgressDisplay() { Finish(); }

void ProgressDisplay::Stage(const std::string& label) {
  label_ = label;
  // No clamped percentage is -1, so the next Update draws.
  shown_ = -1;
  Update(0);
}

void ProgressDisplay::Update(long percent) {
  if (!terminal_) return;
  percent = std::max(0L, std::min(100L, percent));
  if (percent == shown_) return;
  shown_ = percent;
  constexpr long kWidth = 30;
  // Rounds down: 99 percent fills 29 of 30 cells.
  const std::size_t filled = static_cast<std::size_t>(percent * kWidth / 100);
  std::cerr << "\r[" << std::string(filled, '#') << std::string(static_cast<std::size_t>(kWidth) - filled, '.') << "] "
            << percent << "% " << label_ << "\x1b[K" << std::flush;
  drawn_ = true;
}

void ProgressDisplay::Update(long percent, const std::string& label) {
  if (label != label_) shown_ = -1;
  label_ = label;
  Update(percent);
}

void ProgressDisplay::Finish() {
  if (terminal_ && drawn_) std::cerr << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

std::unique_ptr<ProgressDisplay> TerminalProgress() {
  return std::unique_ptr<ProgressDisplay>(isatty(STDERR_FILENO) == 1 ? new ProgressDisplay() : nullptr);
}

}  // namespace vekgeom
