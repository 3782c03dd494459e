#include "tools/batch_commands.h"

namespace vekgeom {

namespace {

using nlohmann::ordered_json;

// What a batch runs. A new command is a row here and its arguments and figures below.
const BatchCommand kCommands[] = {
    {"enumerate", ".vekdb", true, true, false},
    {"tessellate", ".glb", false, true, true},
    {"pieces", nullptr, false, false, false},
};

// A file of the batch's folder as a child that runs there is given it: never taken for an option.
std::string InFolder(const std::string& file) { return "./" + file; }

const ordered_json& Member(const ordered_json& object, const char* key) {
  static const ordered_json none;
  if (!object.is_object()) return none;
  const auto found = object.find(key);
  return found != object.end() ? *found : none;
}

// The sum of the counts `key` of the objects of `list`; null when the list is none.
ordered_json CountSumOf(const ordered_json& list, const char* key) {
  if (!list.is_array()) return ordered_json();
  long long sum = 0;
  for (const ordered_json& item : list) {
    const ordered_json& value = Member(item, key);
    if (value.is_number_integer()) sum += value.get<long long>();
  }
  return sum;
}

// `key` of each object of `list`; null when the list is none.
ordered_json EachOf(const ordered_json& list, const char* key) {
  if (!list.is_array()) return ordered_json();
  ordered_json values = ordered_json::array();
  for (const ordered_json& item : list) values.push_back(Member(item, key));
  return values;
}

ordered_json CountOf(const ordered_json& list) { return list.is_array() ? ordered_json(list.size()) : ordered_json(); }

}  // namespace

const BatchCommand* FindBatchCommand(const std::string& name) {
  for (const BatchCommand& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

std::string BatchCommandNames() {
  std::string names;
  for (const BatchCommand& command : kCommands) names += (names.empty() ? "" : ", ") + std::string(command.name);
  return names;
}

std::string InlineGroupsFile(const BatchEntry& entry) { return "batch/groups/" + entry.name + ".json"; }

std::vector<std::string> CommandArguments(const BatchEntry& entry, int threads) {
  std::vector<std::string> arguments = {entry.command, entry.input};
  for (const std::string& output : CommandOutputs(entry)) {
    arguments.push_back("--out");
    arguments.push_back(InFolder(output));
  }
  if (!entry.groupsFile.empty() || !entry.groups.is_null()) {
    arguments.push_back("--groups");
    arguments.push_back(entry.groupsFile.empty() ? InFolder(InlineGroupsFile(entry)) : entry.groupsFile);
  }
  if (entry.partial) arguments.push_back("--partial");
  if (entry.fine) arguments.push_back("--fine");
  if (threads > 0) {
    arguments.push_back("--threads");
    arguments.push_back(std::to_string(threads));
  }
  arguments.push_back("--json");
  return arguments;
}

std::vector<std::string> CommandOutputs(const BatchEntry& entry) {
  const BatchCommand* command = FindBatchCommand(entry.command);
  if (command == nullptr || command->output == nullptr) return {};
  return {entry.name + command->output};
}

std::vector<std::string> CommandInputs(const BatchEntry& entry) {
  std::vector<std::string> inputs = {entry.input};
  if (!entry.groupsFile.empty()) inputs.push_back(entry.groupsFile);
  return inputs;
}

ordered_json FiguresOf(const std::string& command, const ordered_json& output) {
  ordered_json figures;
  if (command == "enumerate") {
    const ordered_json& totals = Member(output, "totals");
    figures["records"] = Member(totals, "records");
    figures["bodies"] = Member(output, "bodies");
    figures["volumes"] = EachOf(Member(output, "records"), "volume");
    figures["faces"] = Member(totals, "faces");
    figures["triangles"] = Member(totals, "triangles");
  } else if (command == "tessellate") {
    const ordered_json& bodies = Member(output, "bodies");
    figures["bodies"] = CountOf(bodies);
    figures["faces"] = CountSumOf(bodies, "faces");
    figures["triangles"] = Member(output, "triangles");
  } else if (command == "pieces") {
    const ordered_json& bodies = Member(output, "bodies");
    figures["records"] = Member(output, "records");
    figures["bodies"] = CountOf(bodies);
    figures["volumes"] = EachOf(bodies, "volume");
  }
  // Figures the document lacks are left out rather than shown as null.
  ordered_json present = ordered_json::object();
  for (const auto& item : figures.items())
    if (!item.value().is_null()) present[item.key()] = item.value();
  return present;
}

}  // namespace vekgeom
