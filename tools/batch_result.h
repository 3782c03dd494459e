// A model's result in a batch, kept as NAME.json in the batch's folder beside the files its command
// wrote: how the command ended and why, its time, peak memory and the digest of its input, and the
// command's own JSON document.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vekgeom {

enum class ModelOutcome { kDone, kFailed, kTimedOut };

// "done", "failed", "timed out".
const char* OutcomeText(ModelOutcome outcome);

struct OutputFile {
  std::string file;  // in the batch's folder
  long long bytes = 0;
};

// Its implicit move cannot throw (nlohmann::json's move is noexcept); clang-tidy counts the throws of
// json's own invariant checks as the move's.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct ModelResult {
  std::string name;
  std::string command;
  std::string model;
  std::string digest;  // of the input it ran on (tools/batch_digest.h); empty when unknown
  ModelOutcome outcome = ModelOutcome::kFailed;
  std::string reason;  // one line, for a model that did not finish
  double seconds = 0.0;
  double timeout = 0.0;                // the limit it ran under, in seconds; 0 for none
  long long peakMemory = 0;            // bytes
  std::string host;                    // the machine it ran on
  std::vector<std::string> arguments;  // its command line after the program, run in the batch's folder
  std::vector<OutputFile> outputs;
  nlohmann::ordered_json output;  // the command's JSON document; null for a failure
};

// The result's file in the batch's folder.
std::string ResultFile(const std::string& name);

nlohmann::ordered_json ResultToJson(const ModelResult& result);
bool ResultFromJson(const nlohmann::ordered_json& value, ModelResult& result);

// Writes the result into `folder`, whole or not at all.
bool WriteResult(const std::string& folder, const ModelResult& result, std::string& error);
// Reads the result of model `name` from `folder`; false when there is none, or none whole.
bool ReadResult(const std::string& folder, const std::string& name, ModelResult& result);

// Whether a result can stand for a run of the model now: it finished, on an input of the same
// digest, and every file it wrote is still there at its size.
bool ResultStands(const std::string& folder, const ModelResult& result, const std::string& digest);

}  // namespace vekgeom
