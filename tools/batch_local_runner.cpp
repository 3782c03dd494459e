/*
 * Keeps up to `jobs` child processes going from a single thread, by polling. Each pass fills the
 * free slots from the list, then asks each running ModelRun whether it has ended, which is also
 * what enforces its time limit. Finished results go to the callback on this same thread.
 */
#include "tools/batch_local_runner.h"

#include <chrono>
#include <list>
#include <memory>
#include <thread>

#include "tools/batch_model_run.h"

namespace vekgeom {

void RunLocally(const std::string& program, const std::string& folder, const std::vector<PendingModel>& models,
                int jobs, double timeout, int threads, const std::function<void(const ModelResult&)>& ended) {
  std::list<std::unique_ptr<ModelRun>> running;
  std::size_t next = 0;
  while (next < models.size() || !running.empty()) {
    while (next < models.size() && static_cast<int>(running.size()) < jobs) {
      const PendingModel& model = models[next++];
      std::unique_ptr<ModelRun> run(new ModelRun(program, folder, model.entry, model.digest, timeout, threads));
      if (run->Start()) running.push_back(std::move(run));
      else ended(run->Result());
    }
    bool any = false;
    for (auto it = running.begin(); it != running.end();) {
      if ((*it)->Ended()) {
        ended((*it)->Result());
        it = running.erase(it);
        // A slot came free, so the next pass refills it without sleeping first.
        any = true;
      } else {
        ++it;
      }
    }
    // A model takes a tenth of a second at the least: looking every 10 ms costs nothing.
    if (!any && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vekgeom
