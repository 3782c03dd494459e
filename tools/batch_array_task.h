// One task of a batch's Slurm job array (tools/batch_slurm.h): the models of its line of the task
// list, run one after the other in the batch's folder as the local runner runs them.
#pragma once

#include <string>

namespace vekgeom {

// Runs the models of line `task` of the task list `taskList` (a file of the batch's folder) with the
// plan's threads each, else `threads` (0: one per core). Returns the exit status: 0 once every model
// has its result, whatever the result says.
int RunArrayTask(const std::string& program, const std::string& folder, const std::string& taskList, long task,
                 int threads);

}  // namespace vekgeom
