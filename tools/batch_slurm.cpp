#include "tools/batch_slurm.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "tools/child_program.h"
#include "tools/command_line.h"
#include "tools/json_file.h"

namespace vekgeom {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kJobScript = "batch/slurm-job.sh";
const char* const kLogFolder = "batch/slurm-logs";

// Fixed text: what differs between batches comes as arguments, which the shell never reads as code.
const char* const kJobScriptText =
    "#!/bin/sh\n"
    "# A task of a vekgeom batch's Slurm job array: vekgeom runs the models of line SLURM_ARRAY_TASK_ID\n"
    "# of the task list. Arguments: vekgeom, the batch's folder, the task list.\n"
    "exec \"$1\" batch --out \"$2\" --task-list \"$3\" --array-task \"$SLURM_ARRAY_TASK_ID\"\n";

// How long a Slurm client may take to answer before it is given up on.
constexpr double kClientSeconds = 120.0;
// How often the folder is looked at for results, and squeue asked whether the array still runs.
constexpr auto kResultsPeriod = std::chrono::milliseconds(250);
constexpr auto kQueuePeriod = std::chrono::seconds(5);
// After the array's end, how long results are still looked for: a shared folder may show a file
// written on another node a little later.
constexpr auto kLateResults = std::chrono::seconds(5);

// The first line of a client's error output, for a message.
std::string FirstLine(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \n");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find('\n', start) - start);
}

// A name for this submission's task list that no other submission to the folder takes.
std::string TaskListFile() {
  return "batch/tasks-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" +
         std::to_string(::getpid()) + ".txt";
}

// Whether Slurm still has a task of `job` (pending, running or ending); true when squeue cannot
// tell, so that a controller that is briefly away does not end the wait.
bool ArrayRuns(const std::string& job) {
  const ProgramRun run = RunProgram({"squeue", "--noheader", "--jobs=" + job, "--format=%i"}, "", kClientSeconds);
  if (run.exited && run.exitCode == kExitSuccess) return run.out.find_first_not_of(" \n") != std::string::npos;
  // A job that ended long ago has left the controller's memory.
  return !(run.exited && run.err.find("Invalid job id") != std::string::npos);
}

}  // namespace

const char* SlurmLogFolder() { return kLogFolder; }

std::string SubmitArray(const std::string& program, const std::string& folder, const std::vector<PendingModel>& models,
                        double timeout, const SlurmOptions& options, std::string& error) {
  std::error_code status;
  std::filesystem::create_directories(folder + "/" + kLogFolder, status);
  if (status) {
    error = "cannot make the folder " + Quoted(folder + "/" + kLogFolder) + ": " + status.message();
    return std::string();
  }
  // Task t runs models t, t + T, t + 2T, ... of the T tasks: a task's share spreads over the batch's
  // order, as the models' sizes often do.
  const std::size_t perTask = static_cast<std::size_t>(std::max(1L, options.modelsPerTask));
  const std::size_t taskCount = (models.size() + perTask - 1) / perTask;
  std::vector<std::string> lines(taskCount);
  for (std::size_t i = 0; i < models.size(); ++i)
    lines[i % taskCount] += (lines[i % taskCount].empty() ? "" : " ") + std::to_string(models[i].index);
  std::string list;
  for (const std::string& line : lines) list += line + "\n";
  const std::string tasks = TaskListFile();
  if (!WriteWholeFile(folder + "/" + kJobScript, kJobScriptText, error) ||
      !WriteWholeFile(folder + "/" + tasks, list, error))
    return std::string();
  // What is in the folder under a model's name from now on is this array's.
  for (const PendingModel& model : models) ::unlink((folder + "/" + ResultFile(model.entry.name)).c_str());

  std::vector<std::string> sbatch = {"sbatch", "--parsable", "--job-name=vekgeom-batch",
                                     "--array=0-" + std::to_string(taskCount - 1),
                                     "--output=" + std::string(kLogFolder) + "/%A_%a.log"};
  if (!options.partition.empty()) sbatch.push_back("--partition=" + options.partition);
  if (!options.time.empty()) sbatch.push_back("--time=" + options.time);
  // A task runs its models one after the other: their time limits, and a minute to start and write
  // the results.
  if (options.time.empty() && timeout > 0.0) {
    const double taskSeconds = timeout * static_cast<double>(perTask);
    sbatch.push_back("--time=" + std::to_string(static_cast<long long>(std::ceil(taskSeconds / 60.0)) + 1));
  }
  if (!options.memory.empty()) sbatch.push_back("--mem=" + options.memory);
  sbatch.push_back(kJobScript);
  sbatch.push_back(program);
  sbatch.push_back(folder);
  sbatch.push_back(tasks);
  // The tasks start in the batch's folder, where their output files are named from.
  const ProgramRun run = RunProgram(sbatch, folder, kClientSeconds);
  if (!run.started || !run.exited || run.exitCode != kExitSuccess) {
    const std::string why = !run.started ? run.error + " (is Slurm's sbatch installed?)"
                            : !run.exited
                                ? "it did not answer in " + std::to_string(static_cast<int>(kClientSeconds)) + " s"
                            : FirstLine(run.err).empty() ? "it ended with exit status " + std::to_string(run.exitCode)
                                                         : FirstLine(run.err);
    error = "sbatch did not take the job array: " + why;
    return std::string();
  }
  // --parsable prints "ID" or "ID;CLUSTER".
  std::string job = FirstLine(run.out).substr(0, FirstLine(run.out).find(';'));
  if (job.empty() || job.find_first_not_of("0123456789") != std::string::npos) {
    error = "sbatch gave no job id: " + Quoted(FirstLine(run.out));
    return std::string();
  }
  return job;
}

void WaitForArray(const std::string& folder, const std::vector<PendingModel>& models, const std::string& job,
                  const std::function<void(const ModelResult&)>& ended) {
  std::map<std::string, bool> waiting;
  for (const PendingModel& model : models) waiting[model.entry.name] = true;
  const auto collect = [&] {
    for (auto it = waiting.begin(); it != waiting.end();) {
      ModelResult result;
      if (ReadResult(folder, it->first, result)) {
        ended(result);
        it = waiting.erase(it);
      } else {
        ++it;
      }
    }
  };
  Clock::time_point asked = Clock::now();
  Clock::time_point over;
  bool runs = true;
  while (!waiting.empty()) {
    std::this_thread::sleep_for(kResultsPeriod);
    collect();
    if (waiting.empty()) break;
    if (runs && Clock::now() - asked >= kQueuePeriod) {
      asked = Clock::now();
      runs = ArrayRuns(job);
      if (!runs) over = Clock::now();
    }
    if (!runs && Clock::now() - over >= kLateResults) break;
  }
}

}  // namespace vekgeom
