// One model of a batch: its command run as a vekgeom process of its own in the batch's folder,
// killed once past the batch's time limit, and its result written there as NAME.json when it ends.
// The model's earlier result and files go when it starts: what is left is this run's, or nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "tools/batch_manifest.h"
#include "tools/batch_result.h"

namespace vekgeom {

class ModelRun {
 public:
  // `program` is vekgeom; `digest` that of the model's input now (tools/batch_digest.h); a
  // `timeout` of 0 sets no limit, `threads` of 0 one thread per core.
  ModelRun(std::string program, std::string folder, BatchEntry entry, std::string digest, double timeout, int threads);
  ~ModelRun();
  ModelRun(const ModelRun&) = delete;
  ModelRun& operator=(const ModelRun&) = delete;

  // Starts the command. False when it did not start: the model has then ended with a failure.
  bool Start();
  // Whether the command has ended, its result made and written; kills it once past its time.
  bool Ended();
  // Waits for the end.
  void Wait();

  const ModelResult& Result() const { return result_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Finish(bool exited, int code, int signal, long long peakKib);
  void Fail(const std::string& reason);
  void Write();

  std::string program_;
  std::string folder_;
  BatchEntry entry_;
  double timeout_;
  int threads_;
  ModelResult result_;
  pid_t child_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  bool killed_ = false;
  Clock::time_point started_;
};

}  // namespace vekgeom
