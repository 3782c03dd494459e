/*
 * Converts a model's result to and from JSON, stores it as one file in the batch's folder, and
 * decides whether a stored result still holds. The file name comes from the model's name, which is
 * also stored inside and compared on reading. Reading refuses a result that lacks a field it
 * needs, and ResultStands then compares a read result with the present digest and output files.
 */
#include "tools/batch_result.h"

#include <sys/stat.h>

#include "tools/command_line.h"
#include "tools/json_file.h"

namespace vekgeom {

namespace {

using nlohmann::ordered_json;

// A result holds a command's whole JSON document: a model of many records makes a large one.
constexpr std::size_t kMaxResultBytes = 256u << 20;

// The outcomes ResultFromJson can recognise by their text; one missing from here would be written
// but refused on reading.
const ModelOutcome kOutcomes[] = {ModelOutcome::kDone, ModelOutcome::kFailed, ModelOutcome::kTimedOut};

}  // namespace

const char* OutcomeText(ModelOutcome outcome) {
  switch (outcome) {
    case ModelOutcome::kDone:
      return "done";
    case ModelOutcome::kTimedOut:
      return "timed out";
    case ModelOutcome::kFailed:
      break;
  }
  // kFailed breaks out to here, and so would a value without a case, so the function always
  // returns text.
  return "failed";
}

std::string ResultFile(const std::string& name) { return name + ".json"; }

ordered_json ResultToJson(const ModelResult& result) {
  ordered_json value = {{"format", kJsonFormat}};
  value["name"] = result.name;
  value["command"] = result.command;
  value["model"] = result.model;
  value["digest"] = result.digest;
  value["outcome"] = OutcomeText(result.outcome);
  // A reason is stored only for what is not done, and ResultFromJson demands one in just those
  // cases.
  if (result.outcome != ModelOutcome::kDone) value["reason"] = result.reason;
  value["seconds"] = result.seconds;
  value["timeout"] = result.timeout;
  value["peakMemory"] = result.peakMemory;
  value["host"] = result.host;
  value["arguments"] = result.arguments;
  value["outputs"] = ordered_json::array();
  for (const OutputFile& file : result.outputs)
    value["outputs"].push_back({{"file", file.file}, {"bytes", file.bytes}});
  value["output"] = result.output;
  return value;
}

bool ResultFromJson(const ordered_json& value, ModelResult& result) {
  if (!value.is_object()) return false;
  const auto format = value.find("format");
  if (format == value.end() || !format->is_number_integer() || format->get<long long>() != kJsonFormat) return false;
  const auto text = [&value](const char* key, std::string& field) {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return false;
    field = found->get<std::string>();
    return true;
  };
  const auto number = [&value](const char* key, double& field) {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_number()) return false;
    field = found->get<double>();
    return true;
  };
  // Reset here, so a false return further down leaves a partly filled result, not a mix with the
  // caller's old one.
  result = ModelResult();
  std::string outcome;
  double peak = 0.0;
  if (!text("name", result.name) || !text("command", result.command) || !text("model", result.model) ||
      !text("digest", result.digest) || !text("outcome", outcome) || !number("seconds", result.seconds) ||
      !number("timeout", result.timeout) || !number("peakMemory", peak) || !text("host", result.host))
    return false;
  result.peakMemory = static_cast<long long>(peak);
  bool known = false;
  for (const ModelOutcome candidate : kOutcomes) {
    if (outcome == OutcomeText(candidate)) {
      result.outcome = candidate;
      known = true;
    }
  }
  if (!known || (result.outcome != ModelOutcome::kDone && !text("reason", result.reason))) return false;
  const auto outputs = value.find("outputs");
  if (outputs == value.end() || !outputs->is_array()) return false;
  for (const ordered_json& item : *outputs) {
    // A missing member comes back as the null default and fails the type test, so the lookups by
    // key below find both members.
    if (!item.is_object() || !item.value("file", ordered_json()).is_string() ||
        !item.value("bytes", ordered_json()).is_number_integer())
      return false;
    result.outputs.push_back({item["file"].get<std::string>(), item["bytes"].get<long long>()});
  }
  const auto arguments = value.find("arguments");
  if (arguments == value.end() || !arguments->is_array()) return false;
  for (const ordered_json& argument : *arguments) {
    if (!argument.is_string()) return false;
    result.arguments.push_back(argument.get<std::string>());
  }
  const auto output = value.find("output");
  if (output != value.end()) result.output = *output;
  return true;
}

bool WriteResult(const std::string& folder, const ModelResult& result, std::string& error) {
  return WriteJsonFile(folder + "/" + ResultFile(result.name), ResultToJson(result), error);
}

bool ReadResult(const std::string& folder, const std::string& name, ModelResult& result) {
  ordered_json value;
  std::string error;
  // A missing, damaged or misnamed file all give the same false, and the error text is dropped.
  // The name test refuses a file that was copied or renamed to this name.
  return ReadJsonFile(folder + "/" + ResultFile(name), kMaxResultBytes, value, error) &&
         ResultFromJson(value, result) && result.name == name;
}

bool ResultStands(const std::string& folder, const ModelResult& result, const std::string& digest) {
  // An empty digest never matches, not even another empty one, as it identifies no input.
  if (result.outcome != ModelOutcome::kDone || digest.empty() || result.digest != digest) return false;
  for (const OutputFile& file : result.outputs) {
    struct stat status;
    const std::string path = folder + "/" + file.file;
    // Type and size are compared; the contents are not read.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != file.bytes) return false;
  }
  return true;
}

}  // namespace vekgeom
