// Progress of long work on stderr: a bar redrawn in place when stderr is a terminal, nothing
// otherwise, so that logs and pipes get only the command's own lines.
#pragma once

#include <memory>
#include <string>

namespace vekgeom {

class ProgressDisplay {
 public:
  ProgressDisplay();
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Starts a new stage of the work; its percentages begin again at 0.
  void Stage(const std::string& label);
  void Update(long percent);
  // Redraws the bar with a new label, for work whose label says how far it is.
  void Update(long percent, const std::string& label);
  // Ends the bar's line on a terminal.
  void Finish();

 private:
  bool terminal_;
  bool drawn_ = false;
  std::string label_;
  long shown_ = -1;
};

// A display only when stderr is a terminal; null otherwise.
std::unique_ptr<ProgressDisplay> TerminalProgress();

}  // namespace vekgeom
