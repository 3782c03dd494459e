// A batch's models run on a Slurm cluster: one job array submitted with sbatch, a task for each
// model, each task a `vekgeom batch` that runs its model as the local runner does and writes its
// result into the batch's folder, which the cluster's nodes share. Slurm schedules; this only
// submits, then watches the folder for results and squeue for the array's end.
//
// The job script is fixed text: the program, the folder and the task list reach it as arguments
// that sbatch passes on, and each task finds its models in line SLURM_ARRAY_TASK_ID of the task
// list, so no path of the manifest is ever read by a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/batch_local_runner.h"
#include "tools/batch_result.h"

namespace vekgeom {

struct SlurmOptions {
  std::string partition;  // sbatch --partition; the cluster's default when empty
  std::string time;       // sbatch --time for each task; from the batch's time limit when empty
  std::string memory;     // sbatch --mem for each task; the cluster's default when empty
  // Models that each task runs one after the other: Slurm starts each task apart, seconds on a
  // busy cluster, which a model of seconds should not wait for.
  long modelsPerTask = 1;
};

// The folder of the tasks' own output, inside the batch's folder.
const char* SlurmLogFolder();

// Submits the models as one job array. `folder` is the batch's, absolute, `timeout` the time limit
// of each model (0: none). Returns the job's id, or an empty one with a one-line `error`.
std::string SubmitArray(const std::string& program, const std::string& folder, const std::vector<PendingModel>& models,
                        double timeout, const SlurmOptions& options, std::string& error);

// Waits for the array's end: every model has its result, or Slurm has no task of the job left. Each
// result goes to `ended` as it arrives.
void WaitForArray(const std::string& folder, const std::vector<PendingModel>& models, const std::string& job,
                  const std::function<void(const ModelResult&)>& ended);

}  // namespace vekgeom
