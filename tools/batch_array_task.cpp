#include "tools/batch_array_task.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "tools/batch_digest.h"
#include "tools/batch_model_run.h"
#include "tools/batch_plan.h"
#include "tools/command_line.h"

namespace vekgeom {

namespace {

constexpr std::size_t kMaxLineBytes = 1u << 20;

// The plan indices of line `task` of the list; false when there is no such line, or one of other text.
bool ReadTaskLine(const std::string& path, long task, std::size_t models, std::vector<std::size_t>& indices) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (long n = 0; n <= task; ++n) {
    line.clear();
    // A line is read up to its bound, so that a damaged list cannot take the memory.
    for (char c; in.get(c) && c != '\n';) {
      if (line.size() >= kMaxLineBytes) return false;
      line += c;
    }
    if (!in && n < task) return false;
  }
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 18) return false;
    const std::size_t index = std::stoull(word);
    if (index >= models) return false;
    indices.push_back(index);
  }
  return !indices.empty();
}

}  // namespace

int RunArrayTask(const std::string& program, const std::string& folder, const std::string& taskList, long task,
                 int threads) {
  BatchPlan plan;
  std::string error;
  if (!ReadPlan(folder, plan, error)) return Fail(error);
  std::vector<std::size_t> indices;
  const std::string path = taskList.empty() || taskList[0] == '/' ? taskList : folder + "/" + taskList;
  if (task < 0 || !ReadTaskLine(path, task, plan.models.size(), indices))
    return Fail("the task list " + Quoted(path) + " names no models of the batch for task " + std::to_string(task));
  for (const std::size_t index : indices) {
    const BatchEntry& entry = plan.models[index];
    std::string digestError;
    ModelRun run(program, folder, entry, InputDigest(entry, digestError), plan.timeout,
                 plan.threads > 0 ? plan.threads : threads);
    if (run.Start()) run.Wait();
    const ModelResult& result = run.Result();
    // The task's log on the cluster tells what it did.
    std::cout << entry.name << ": " << OutcomeText(result.outcome)
              << (result.reason.empty() ? std::string() : ": " + result.reason) << " (" << result.seconds << " s)"
              << std::endl;
  }
  return kExitSuccess;
}

}  // namespace vekgeom
