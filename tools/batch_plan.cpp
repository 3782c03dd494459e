/*
 * Stores a batch's plan as JSON in its folder and reads it back. WritePlan makes the folders,
 * writes each inline groups list to a file of its own, and the plan last. ReadPlan rebuilds the
 * models through EntryFromJson, and one refused model makes the whole read fail.
 */
#include "tools/batch_plan.h"

#include <filesystem>

#include "tools/batch_commands.h"
#include "tools/command_line.h"
#include "tools/json_file.h"

namespace vekgeom {

namespace {

using nlohmann::ordered_json;

const char* const kPlanFile = "batch/plan.json";
constexpr std::size_t kMaxPlanBytes = 256u << 20;

bool MakeFolder(const std::string& path, std::string& error) {
  std::error_code status;
  std::filesystem::create_directories(path, status);
  // create_directories does not fail when the folder exists already. With no error code and still
  // no folder, a file holds the name.
  if (!status && std::filesystem::is_directory(path, status)) return true;
  error = "cannot make the folder " + Quoted(path) + ": " + (status ? status.message() : "a file has its name");
  return false;
}

}  // namespace

bool WritePlan(const std::string& folder, const BatchPlan& plan, std::string& error) {
  // Making batch/groups makes batch too, where the plan itself goes.
  if (!MakeFolder(folder, error) || !MakeFolder(folder + "/batch/groups", error)) return false;
  ordered_json document = {{"format", kJsonFormat}};
  document["manifest"] = plan.manifest;
  document["timeout"] = plan.timeout;
  document["threads"] = plan.threads;
  document["models"] = ordered_json::array();
  for (const BatchEntry& entry : plan.models) {
    document["models"].push_back(EntryToJson(entry));
    // Inline groups are stored twice: in the plan's entry, and as a file under the name
    // InlineGroupsFile gives.
    if (!entry.groups.is_null() && !WriteJsonFile(folder + "/" + InlineGroupsFile(entry), entry.groups, error))
      return false;
  }
  return WriteJsonFile(folder + "/" + kPlanFile, document, error);
}

bool ReadPlan(const std::string& folder, BatchPlan& plan, std::string& error) {
  const std::string path = folder + "/" + kPlanFile;
  ordered_json document;
  if (!ReadJsonFile(path, kMaxPlanBytes, document, error)) {
    error += " (no batch in " + Quoted(folder) + "?)";
    return false;
  }
  const auto models = document.find("models");
  const auto timeout = document.find("timeout");
  const auto manifest = document.find("manifest");
  const auto format = document.find("format");
  const auto threads = document.find("threads");
  bool read = document.is_object() && format != document.end() && *format == kJsonFormat && models != document.end() &&
              models->is_array() && timeout != document.end() && timeout->is_number() && manifest != document.end() &&
              manifest->is_string();
  // Emptied once the document has been parsed, so a refused plan does not leave the caller's
  // earlier one in place; a file that cannot be read does.
  plan = BatchPlan();
  if (read) {
    plan.manifest = manifest->get<std::string>();
    plan.timeout = timeout->get<double>();
    plan.threads = threads->get<int>();
    for (const ordered_json& value : *models) {
      BatchEntry entry;
      read = read && EntryFromJson(value, entry);
      plan.models.push_back(entry);
    }
  }
  if (!read) error = Quoted(path) + " is no plan of a batch, or a damaged one";
  return read;
}

}  // namespace vekgeom
