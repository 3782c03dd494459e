/*
 * Turns a manifest into entries whose paths are absolute and whose names differ, and converts such
 * entries to and from a plan's JSON. ReadManifest picks a reader by the file's ending; both
 * readers resolve paths against the manifest's folder, check settings against the command, and
 * collect Given records in manifest order. ChooseNames runs only after the reading, because a
 * derived name must avoid names given further down. The first problem stops the work with its
 * place in the error, and the caller's list is replaced only on full success.
 */
#include "tools/batch_manifest.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/batch_commands.h"
#include "tools/command_line.h"
#include "tools/file_checks.h"
#include "tools/json_file.h"

namespace vekgeom {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::size_t kMaxManifestBytes = 64u << 20;
constexpr std::size_t kMaxNameBytes = 200;
// The summary's own file in the batch's folder.
const char* const kReservedName = "summary";

// A model's settings as the manifest gives them, before its name is chosen (of a move that cannot
// throw, as BatchEntry's).
// NOLINTNEXTLINE(bugprone-exception-escape)
struct Given {
  BatchEntry entry;
  std::string name;  // empty: from the model's file name
  std::string place;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A path of the manifest, taken from the manifest's folder, made absolute; empty with `why` when it is no path.
std::string Resolve(const std::filesystem::path& folder, const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "an empty path";
    return std::string();
  }
  // A JSON string can carry an escaped NUL, but a path handed to the system as a C string would
  // stop there.
  if (path.find('\0') != std::string::npos) {
    why = "a path with a NUL character";
    return std::string();
  }
  // An absolute `path` replaces `folder` under the `/` operator. Normalising works on the text
  // alone, without looking at the disk: "../b.step" from /data/m becomes /data/b.step.
  return (folder / path).lexically_normal().string();
}

// Why `name` cannot name a model's files; empty when it can.
std::string WhyNotName(const std::string& name) {
  if (name.empty()) return "an empty name";
  if (name.size() > kMaxNameBytes) return "a name longer than " + std::to_string(kMaxNameBytes) + " bytes";
  if (name[0] == '.') return "a name that begins with '.'";
  for (const char c : name) {
    // Made unsigned because char may be signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as below 0x20 and be refused.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7f) return "a name with '/' or a control character";
  }
  // The summary is stored under this name in the same folder, so a model's result file would
  // collide with it.
  if (name == kReservedName) return "the name of the batch's summary";
  return std::string();
}

// A name from a model's file name: its stem, with what cannot be in a name replaced by '_'.
std::string NameFromPath(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  for (char& c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '_';
  }
  // A file called ".step" has its whole name as stem and becomes "_step", since WhyNotName refuses
  // a leading dot.
  if (!name.empty() && name[0] == '.') name[0] = '_';
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  return name.empty() ? "model" : name;
}

// Gives every model a name of its own: those the manifest gives, then the others from their file
// names, with "-2", "-3"... where a name is taken.
bool ChooseNames(std::vector<Given>& given, const std::string& manifest, std::string& error) {
  // Starts with the reserved name, so summary.step becomes "summary-2".
  std::set<std::string> taken = {kReservedName};
  for (Given& g : given) {
    if (g.name.empty()) continue;
    if (!taken.insert(g.name).second) {
      error = "manifest " + Quoted(manifest) + ": " + g.place + ": the name " + Quoted(g.name) +
              " is given to another model too";
      return false;
    }
  }
  for (Given& g : given) {
    if (!g.name.empty()) continue;
    const std::string base = NameFromPath(g.entry.input);
    g.name = base;
    // The loop's condition does the claiming: insert fails while the name is taken. With "a" given
    // in the manifest, x/a.step and y/a.step become "a-2" and "a-3".
    for (int n = 2; !taken.insert(g.name).second; ++n) g.name = base + "-" + std::to_string(n);
  }
  for (Given& g : given) g.entry.name = g.name;
  return true;
}

// Reads one model of a JSON manifest; false with `why`.
bool ReadModel(const ordered_json& value, const std::filesystem::path& folder, const std::string& defaultCommand,
               Given& given, std::string& why) {
  BatchEntry& entry = given.entry;
  entry.command = defaultCommand;
  if (value.is_string()) {
    entry.input = Resolve(folder, value.get<std::string>(), why);
    return !entry.input.empty();
  }
  if (!value.is_object()) {
    why = "a model is a path or an object with \"model\"";
    return false;
  }
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    const ordered_json& v = item.value();
    const bool text = v.is_string();
    // Each branch tests the key together with the value's type, so a known key with an unsuitable
    // value falls through to the refusal further down.
    if (key == "model" && text) {
      entry.input = Resolve(folder, v.get<std::string>(), why);
      if (entry.input.empty()) return false;
    } else if (key == "name" && text) {
      given.name = v.get<std::string>();
      // An explicit empty name is refused here, which lets ChooseNames read an empty name as none
      // given.
      why = WhyNotName(given.name);
      if (!why.empty()) return false;
    } else if (key == "command" && text) {
      entry.command = v.get<std::string>();
    } else if (key == "groups" && (text || v.is_array())) {
      if (text) {
        entry.groupsFile = Resolve(folder, v.get<std::string>(), why);
        if (entry.groupsFile.empty()) return false;
      } else {
        // An inline list is stored as it stands; what its elements hold is not examined here.
        entry.groups = v;
      }
    } else if ((key == "partial" || key == "fine") && v.is_boolean()) {
      (key == "partial" ? entry.partial : entry.fine) = v.get<bool>();
    } else if (key == "model" || key == "name" || key == "command" || key == "groups" || key == "partial" ||
               key == "fine") {
      why = "\"" + key + "\" is " +
            (key == "groups" ? "a list of groups or the path of a groups file"
             : text          ? "true or false"
                             : "text");
      return false;
    } else {
      why = "unknown key \"" + key + "\" (a model takes model, name, command, groups, partial, fine)";
      return false;
    }
  }
  if (entry.input.empty()) {
    why = "no \"model\"";
    return false;
  }
  return true;
}

// Refuses settings that the entry's command does not take.
bool CheckCommand(const BatchEntry& entry, std::string& why) {
  const BatchCommand* command = FindBatchCommand(entry.command);
  if (command == nullptr) {
    why = "unknown command " + Quoted(entry.command) + "; a batch runs " + BatchCommandNames();
    return false;
  }
  // Only settings in use are refused: "partial": false passes for a command without it, but an
  // empty list of groups is not null and so counts as given. With several misplaced settings, the
  // first in this order is named.
  const char* refused = (!command->groups && (!entry.groupsFile.empty() || !entry.groups.is_null())) ? "groups"
                        : (!command->partial && entry.partial)                                       ? "partial"
                        : (!command->fine && entry.fine)                                             ? "fine"
                                                                                                     : nullptr;
  if (refused != nullptr) why = "\"" + std::string(refused) + "\" is no setting of " + entry.command;
  return refused == nullptr;
}

bool ReadJsonManifest(const std::string& path, const std::filesystem::path& folder, const std::string& defaultCommand,
                      std::vector<Given>& given, std::string& error) {
  ordered_json document;
  if (!ReadJsonFile(path, kMaxManifestBytes, document, error)) {
    error = "manifest " + error;
    return false;
  }
  std::string command = defaultCommand;
  const ordered_json* models = &document;
  std::string prefix;
  if (document.is_object()) {
    // The models are read after this loop, so the document's "command" applies to them wherever it
    // stands among the keys. One that is not text ends in the unknown-key error.
    for (const auto& item : document.items()) {
      if (item.key() == "command" && item.value().is_string()) {
        command = item.value().get<std::string>();
      } else if (item.key() != "models") {
        error = "manifest " + Quoted(path) + ": unknown key \"" + item.key() +
                "\" (a manifest takes command, as text, and models)";
        return false;
      }
    }
    models = document.contains("models") ? &document["models"] : nullptr;
    prefix = "models";
  }
  if (models == nullptr || !models->is_array()) {
    error = "manifest " + Quoted(path) + ": no list of models (a list, or an object with \"models\")";
    return false;
  }
  for (std::size_t i = 0; i < models->size(); ++i) {
    Given g;
    g.place = "model " + std::to_string(i) + " (" + prefix + "/" + std::to_string(i) + ")";
    std::string why;
    if (!ReadModel((*models)[i], folder, command, g, why) || !CheckCommand(g.entry, why)) {
      error = "manifest " + Quoted(path) + ": " + g.place + ": " + why;
      return false;
    }
    given.push_back(g);
  }
  return true;
}

bool ReadListManifest(const std::string& path, const std::filesystem::path& folder, const std::string& defaultCommand,
                      std::vector<Given>& given, std::string& error) {
  const std::string why = WhyNotReadable(path);
  std::ifstream in(path, std::ios::binary);
  if (!why.empty() || !in) {
    error = "cannot read manifest " + Quoted(path) + ": " + (why.empty() ? "it cannot be opened" : why);
    return false;
  }
  std::string line;
  std::size_t bytes = 0;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // The added 1 stands for the newline that getline removes, so blank lines and comments count
    // towards the limit too.
    bytes += line.size() + 1;
    if (bytes > kMaxManifestBytes) {
      error = "cannot read manifest " + Quoted(path) + ": it holds more than " +
              std::to_string(kMaxManifestBytes >> 20) + " MiB";
      return false;
    }
    // Lines split at the newline keep the carriage return of a CRLF file, which would become part
    // of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // '#' counts only in the first column, and blanks around a path are kept as part of it: "
    // a.step" names a file that begins with two spaces.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    Given g;
    g.place = "line " + std::to_string(number);
    g.entry.command = defaultCommand;
    std::string problem;
    g.entry.input = Resolve(folder, line, problem);
    if (g.entry.input.empty() || !CheckCommand(g.entry, problem)) {
      error = "manifest " + Quoted(path) + ": " + g.place + ": " + problem;
      return false;
    }
    given.push_back(g);
  }
  // getline stops the loop in the same way at the end of the file and on a read error; only bad()
  // tells a list cut short from a complete one.
  if (in.bad()) {
    error = "cannot read manifest " + Quoted(path);
    return false;
  }
  return true;
}

}  // namespace

bool ReadManifest(const std::string& path, const std::string& defaultCommand, std::vector<BatchEntry>& entries,
                  std::string& error) {
  std::error_code status;
  // Made absolute first: a bare "m.json" has an empty parent path, and the entries need absolute
  // paths, which EntryFromJson insists on.
  const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(path), status).parent_path();
  if (status) {
    error = "cannot read manifest " + Quoted(path) + ": " + status.message();
    return false;
  }
  std::vector<Given> given;
  const bool read = EndsWith(path, ".json") ? ReadJsonManifest(path, folder, defaultCommand, given, error)
                                            : ReadListManifest(path, folder, defaultCommand, given, error);
  if (!read || !ChooseNames(given, path, error)) return false;
  if (given.empty()) {
    error = "manifest " + Quoted(path) + " names no model";
    return false;
  }
  entries.clear();
  for (const Given& g : given) entries.push_back(g.entry);
  return true;
}

// Settings at their defaults are left out. "groups" holds a path as text or the groups as a list,
// and the type tells EntryFromJson which.
ordered_json EntryToJson(const BatchEntry& entry) {
  ordered_json value;
  value["name"] = entry.name;
  value["command"] = entry.command;
  value["model"] = entry.input;
  if (!entry.groupsFile.empty()) value["groups"] = entry.groupsFile;
  if (!entry.groups.is_null()) value["groups"] = entry.groups;
  if (entry.partial) value["partial"] = true;
  if (entry.fine) value["fine"] = true;
  return value;
}

// Missing or mistyped values become empty or false, and the last line then decides whether what is
// left makes a valid entry. `entry` is overwritten even when that fails.
bool EntryFromJson(const ordered_json& value, BatchEntry& entry) {
  if (!value.is_object()) return false;
  const auto text = [&value](const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const auto flag = [&value](const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_boolean() && found->get<bool>();
  };
  entry = BatchEntry();
  entry.name = text("name");
  entry.command = text("command");
  entry.input = text("model");
  const auto groups = value.find("groups");
  if (groups != value.end() && groups->is_string()) entry.groupsFile = groups->get<std::string>();
  if (groups != value.end() && groups->is_array()) entry.groups = *groups;
  entry.partial = flag("partial");
  entry.fine = flag("fine");
  std::string why;
  // No manifest folder is known here to resolve against, so the path must already be absolute.
  return WhyNotName(entry.name).empty() && !entry.input.empty() && entry.input[0] == '/' && CheckCommand(entry, why);
}

}  // namespace vekgeom
