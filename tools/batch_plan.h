// A batch's plan, kept in its folder: the models with their names, commands and settings, and the
// time limit of each. The folder holds the results beside it (NAME.json and the files each command
// wrote), and the plan is what Slurm's tasks and `vekgeom batch --collect` read:
//   DIR/batch/plan.json           the plan
//   DIR/batch/groups/NAME.json    groups that the manifest gave in itself
//   DIR/summary.json              the summary (tools/batch_summary.h)
#pragma once

#include <string>
#include <vector>

#include "tools/batch_manifest.h"

namespace vekgeom {

struct BatchPlan {
  std::string manifest;
  double timeout = 0.0;  // seconds for each model; 0 for no limit
  int threads = 0;       // threads for each model (vekgeom --threads); 0: its part of the cores it runs on
  std::vector<BatchEntry> models;
};

// Makes the folder (and those above it) where it is missing, and writes the plan with the groups
// that its manifest gave in itself; false with a one-line `error`.
bool WritePlan(const std::string& folder, const BatchPlan& plan, std::string& error);
// Reads the plan of the batch in `folder`; false with a one-line `error`.
bool ReadPlan(const std::string& folder, BatchPlan& plan, std::string& error);

}  // namespace vekgeom
