// A batch's models run on this machine: a vekgeom process for each, `jobs` of them at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tools/batch_manifest.h"
#include "tools/batch_result.h"

namespace vekgeom {

// A model to run, with the digest of its input (tools/batch_digest.h).
struct PendingModel {
  std::size_t index = 0;  // in the batch's plan
  BatchEntry entry;
  std::string digest;
};

// Runs the models in their order, `jobs` at a time, each under `timeout` seconds (0: no limit) with
// `threads` threads (0: one per core), their results written into `folder`; `ended` hears of each
// result as its model ends.
void RunLocally(const std::string& program, const std::string& folder, const std::vector<PendingModel>& models,
                int jobs, double timeout, int threads, const std::function<void(const ModelResult&)>& ended);

}  // namespace vekgeom
