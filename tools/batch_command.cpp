// vekgeom batch MANIFEST --out DIR [--command C] [--jobs N] [--timeout S] [--json]
//                [--slurm [--partition P] [--time T] [--mem M] [--per-task N]]
// vekgeom batch --collect DIR [--json]
// Many models, each through a vekgeom command of its own process, on this machine or as a Slurm job
// array; a result per model in DIR and a summary of them all. A rerun keeps the results whose input
// is unchanged and runs the rest.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/batch_array_task.h"
#include "tools/batch_commands.h"
#include "tools/batch_digest.h"
#include "tools/batch_local_runner.h"
#include "tools/batch_manifest.h"
#include "tools/batch_plan.h"
#include "tools/batch_progress.h"
#include "tools/batch_result.h"
#include "tools/batch_slurm.h"
#include "tools/batch_summary.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

using nlohmann::ordered_json;

// One object serves three modes: a new batch, --collect, and a task of a job array. WrongUse sorts
// them apart by the fields that are set, so the defaults here have to mean "not given".
struct BatchOptions {
  std::string manifest;
  std::string out;
  std::string command = "enumerate";
  // 0 stands for the number of cores; the option's own check refuses 0, so a user cannot give it.
  int jobs = 0;
  double timeout = 0.0;
  bool json = false;
  bool slurm = false;
  SlurmOptions slurmOptions;
  std::string collect;
  // What a task of a Slurm job array runs (tools/batch_slurm.h).
  std::string taskList;
  // Tasks count from 0, so a negative number marks an option that was not given.
  long arrayTask = -1;
  CLI::App* app = nullptr;  // the subcommand, which tells what options were given
};

// hardware_concurrency may return 0 when the count is unknown. Returning at least 1 keeps the
// default job count and the sharing of threads in RunBatch valid.
int Cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

// The cores of a Slurm task's allocation on its node, for its models' threads; 0 when Slurm does not say.
int SlurmTaskCores() {
  for (const char* name : {"SLURM_CPUS_PER_TASK", "SLURM_JOB_CPUS_PER_NODE"}) {
    const char* value = std::getenv(name);
    // SLURM_JOB_CPUS_PER_NODE reads "2" or "2(x3)": the count comes first.
    const int count = value != nullptr ? std::atoi(value) : 0;
    // A variable that is unset, zero or no number gives no positive count, and the next name is
    // tried.
    if (count > 0) return count;
  }
  return 0;
}

// Resolves the link to the running executable, so that the processes started later do not depend
// on how this one was called or on PATH.
bool ProgramPath(std::string& program, std::string& error) {
  std::error_code status;
  program = std::filesystem::read_symlink("/proc/self/exe", status).string();
  if (status) error = "cannot find vekgeom's own program: " + status.message();
  return !status;
}

// Works on the text of the path, so the file need not exist: /a/./b/../c becomes /a/c. When the
// working directory cannot be had, the path comes back as it was given.
std::string AbsolutePath(const std::string& path) {
  std::error_code status;
  const std::filesystem::path absolute = std::filesystem::absolute(path, status);
  return status ? path : absolute.lexically_normal().string();
}

// Usage errors among the options; empty when there is none.
std::string WrongUse(const BatchOptions& options, const CLI::App& command) {
  // Asks the parser rather than the fields, since --command has a default and its value does not
  // tell whether the user gave it.
  const auto given = [&command](const char* name) { return command.count(name) > 0; };
  if (!options.taskList.empty() || options.arrayTask >= 0) {
    // Either of the two options selects this mode, and then both are needed. The mode returns
    // before the manifest checks, because a task reads its models from the plan in the folder.
    if (options.taskList.empty() || options.arrayTask < 0 || options.out.empty())
      return "--task-list and --array-task go together, with --out: they are what a Slurm task runs";
    return std::string();
  }
  if (!options.collect.empty()) {
    for (const char* name :
         {"--out", "--command", "--jobs", "--timeout", "--slurm", "--partition", "--time", "--mem", "--per-task"})
      if (given(name)) return std::string("--collect takes no ") + name;
    if (!options.manifest.empty()) return "--collect takes no manifest";
    return std::string();
  }
  if (options.manifest.empty()) return "a batch needs a MANIFEST (or --collect DIR)";
  if (options.out.empty()) return "a batch needs --out DIR, the folder of its results";
  if (FindBatchCommand(options.command) == nullptr)
    return "--command " + Quoted(options.command) + ": a batch runs " + BatchCommandNames();
  if (!options.slurm)
    for (const char* name : {"--partition", "--time", "--mem", "--per-task"})
      if (given(name)) return std::string(name) + " is a setting of --slurm";
  if (options.slurm && given("--jobs")) return "--jobs is for this machine; with --slurm the cluster chooses";
  return std::string();
}

// Refuses a batch that would write one of its own inputs: a model, a groups file or the manifest.
std::string OverwrittenInput(const std::string& folder, const std::string& manifest,
                             const std::vector<BatchEntry>& entries) {
  // The folder must already be absolute, because the paths built from it below are compared as
  // text with absolute input paths. For example, a tessellate model named a with the folder /r
  // writes /r/a.glb, and is refused if any model of the batch reads /r/a.glb.
  std::vector<std::string> inputs = {manifest};
  for (const BatchEntry& entry : entries)
    for (const std::string& input : CommandInputs(entry)) inputs.push_back(input);
  const auto clash = [&inputs](const std::string& written) {
    for (const std::string& input : inputs)
      if (AbsolutePath(input) == written || SameFile(input, written)) return input;
    return std::string();
  };
  std::vector<std::string> written = {folder + "/summary.json"};
  for (const BatchEntry& entry : entries) {
    written.push_back(folder + "/" + ResultFile(entry.name));
    for (const std::string& output : CommandOutputs(entry)) written.push_back(folder + "/" + output);
  }
  for (const std::string& file : written) {
    const std::string input = clash(file);
    if (!input.empty())
      return "--out " + Quoted(folder) + " would write " + Quoted(file) + ", which is an input of the batch " +
             Quoted(input) + "; vekgeom never writes over its input: choose another folder";
  }
  return std::string();
}

// Prints the summary (with what this run did, when it ran models) and returns the exit status.
int Report(const BatchOptions& options, const std::string& folder, ordered_json summary, const ordered_json& run) {
  std::string error;
  // The file is written before the figures of this run are merged in, so summary.json describes
  // the batch whichever run made it. The counts of models run and kept go only into the printed
  // JSON.
  if (!WriteSummary(folder, summary, error)) return Fail(error);
  if (options.json) {
    summary.update(run);
    PrintJson(summary);
  } else {
    PrintSummaryTable(std::cout, summary);
    std::cout << "  summary " << folder << "/summary.json\n";
  }
  // Unfinished models make the exit status a failure even though the summary was written and
  // printed.
  const std::size_t unfinished = UnfinishedModels(summary);
  if (unfinished == 0) return kExitSuccess;
  std::cout.flush();
  return Fail(std::to_string(unfinished) + " of " + std::to_string(summary["models"].size()) +
              " models did not finish: see " + folder + "/summary.json");
}

// Needs only the folder: the plan there names the models, so the manifest is not read again. It
// runs no model, and hands Report an empty object in place of the counts of a run.
int Collect(const BatchOptions& options) {
  const std::string folder = AbsolutePath(options.collect);
  BatchPlan plan;
  std::string error;
  if (!ReadPlan(folder, plan, error)) return Fail(error);
  return Report(options, folder,
                SummariseBatch(folder, plan, "no result: it has not run yet, or its run ended without one"),
                ordered_json::object());
}

// Usage errors come first, then the modes that work from an existing plan. Only a new batch goes
// on to read the manifest, write the plan, set aside the models whose results stand and run the
// others. The summary is then made from the folder and the whole plan, so kept and new results are
// treated alike.
int RunBatch(const BatchOptions& options, const CLI::App& command) {
  const std::string wrongUse = WrongUse(options, command);
  if (!wrongUse.empty()) return FailUsage(wrongUse);
  std::string program, error;
  if (!ProgramPath(program, error)) return Fail(error);
  if (!options.taskList.empty())
    return RunArrayTask(program, AbsolutePath(options.out), options.taskList, options.arrayTask, SlurmTaskCores());
  if (!options.collect.empty()) return Collect(options);

  BatchPlan plan;
  // Made absolute so that the plan does not depend on the directory this command was started in.
  plan.manifest = AbsolutePath(options.manifest);
  plan.timeout = options.timeout;
  // vekgeom --threads N: each model's threads, wherever it runs.
  if (options.app->get_parent()->count("--threads") > 0) plan.threads = VEK_System::GetThreadCount();
  if (!ReadManifest(options.manifest, options.command, plan.models, error)) return Fail(error);
  const std::string folder = AbsolutePath(options.out);
  // This has to come before WritePlan, the first step here that writes into the folder.
  const std::string clash = OverwrittenInput(folder, plan.manifest, plan.models);
  if (!clash.empty()) return FailUsage(clash);
  if (!WritePlan(folder, plan, error)) return Fail(error);

  // A model keeps its result when it finished on the same input and its files are still whole.
  std::vector<PendingModel> pending;
  for (std::size_t i = 0; i < plan.models.size(); ++i) {
    const BatchEntry& entry = plan.models[i];
    std::string unreadable;
    // An input that cannot be read gives an empty digest and does not stop the batch here; the
    // reason is not reported at this point.
    const std::string digest = InputDigest(entry, unreadable);
    ModelResult earlier;
    // The digest covers the content of the input but not its path, so the path is compared
    // separately. A model file that was moved is run again even when its bytes are the same.
    if (ReadResult(folder, entry.name, earlier) && earlier.command == entry.command && earlier.model == entry.input &&
        ResultStands(folder, earlier, digest))
      continue;
    // The index is the place in the plan, not in this list. With models 0, 1 and 2 of which 1 is
    // kept, the list holds 0 and 2. The task lists of a job array name models by plan index.
    pending.push_back({i, entry, digest});
  }
  const std::size_t kept = plan.models.size() - pending.size();
  const int jobs = options.jobs > 0 ? options.jobs : Cores();
  if (!options.json) {
    std::cout << "vekgeom batch: " << options.manifest << ": " << plan.models.size() << " models, " << kept
              << " kept from an earlier run, " << pending.size() << " to run";
    if (!options.slurm) std::cout << ", " << jobs << " at a time";
    std::cout << std::endl;
  }

  ordered_json run = {{"ran", pending.size()}, {"kept", kept}};
  BatchProgress progress(plan.models.size(), kept);
  // Serves the progress display only; the summary does not depend on these calls. It refers to
  // progress, which must outlive the runs below.
  const auto ended = [&progress](const ModelResult& result) { progress.Ended(result); };
  std::string missing = "no result: it could not be written into the folder";
  // When nothing is pending, neither branch runs and the earlier results are summarised again.
  if (options.slurm && !pending.empty()) {
    const std::string job = SubmitArray(program, folder, pending, plan.timeout, options.slurmOptions, error);
    // Without a job there is nothing to wait for, so this returns before any summary is made.
    if (job.empty()) return Fail(error);
    run["slurmJob"] = job;
    if (!options.json)
      std::cout << "  Slurm job " << job << ": " << pending.size() << " tasks; waiting for their results (what is "
                << "stopped here goes on in Slurm: vekgeom batch --collect " << folder << " gathers it later)"
                << std::endl;
    WaitForArray(folder, pending, job, ended);
    missing = std::string("no result: its Slurm task ended without one (its output is in ") + SlurmLogFolder() + ")";
  } else if (!pending.empty()) {
    // The models that run at once share the cores: each takes its part of them for its threads.
    const int together = std::min(jobs, static_cast<int>(pending.size()));
    // With 16 cores and 3 models at once, each gets 16 / 3 = 5 threads. With 4 cores and 8 models
    // the division would give 0, which the commands take as one thread per core, hence the fixed
    // 1. A thread count in the plan goes before both.
    const int threads = plan.threads > 0 ? plan.threads : together >= Cores() ? 1 : Cores() / together;
    RunLocally(program, folder, pending, jobs, plan.timeout, threads, ended);
  }
  progress.Finish();
  if (!options.json) std::cout << "\n";
  return Report(options, folder, SummariseBatch(folder, plan, missing), run);
}

}  // namespace

// The parser fills the fields by reference after this function has returned, so the options live
// in a shared pointer that the callback holds.
void AddBatchCommand(CLI::App& app) {
  auto options = std::make_shared<BatchOptions>();
  CLI::App* command = AddCommand(app, "batch",
                                 "Run a command on many models, each in a vekgeom process of its own, on this machine "
                                 "or as a Slurm job array; a result per model and a summary in the --out folder",
                                 [options] { return RunBatch(*options, *options->app); });
  // Set once the subcommand exists; the callback reads it only when it runs, after parsing.
  options->app = command;
  command->add_option("MANIFEST", options->manifest,
                      "The models: a JSON manifest (.json) or a list of model files, one a line");
  command->add_option("--out", options->out, "The folder of the results, made where missing");
  command->add_option("--command", options->command,
                      "The command for models that name none: " + BatchCommandNames() + " (default: enumerate)");
  command->add_option("--jobs", options->jobs, "How many models run at once on this machine (default: the cores)")
      ->check(CLI::PositiveNumber);
  command
      ->add_option("--timeout", options->timeout, "Stop a model after this many seconds; it is reported as timed out")
      ->check(CLI::PositiveNumber);
  command->add_flag("--slurm", options->slurm, "Submit the models as one Slurm job array and wait for its results");
  command->add_option("--partition", options->slurmOptions.partition,
                      "With --slurm: the partition (sbatch --partition)");
  command->add_option("--time", options->slurmOptions.time,
                      "With --slurm: each task's time limit (sbatch --time; default: --timeout and a minute)");
  command->add_option("--mem", options->slurmOptions.memory, "With --slurm: each task's memory (sbatch --mem)");
  command
      ->add_option("--per-task", options->slurmOptions.modelsPerTask,
                   "With --slurm: models that each task of the array runs one after the other (default 1)")
      ->check(CLI::Range(1L, 1000000L));
  command->add_option("--collect", options->collect,
                      "Summarise the batch in this folder from the results there (after --slurm, say)");
  // What the job script of a Slurm array runs; not for people.
  command->add_option("--task-list", options->taskList)->group("");
  command->add_option("--array-task", options->arrayTask)->group("");
  command->add_flag("--json", options->json, "Print the summary as JSON");
}

}  // namespace vekgeom
