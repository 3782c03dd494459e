// The models of a batch, read from its manifest: a JSON document (a file ending in .json) or a plain
// list of paths, one a line. In JSON, either a list of models or {"command": C, "models": [...]},
// where a model is a path or an object:
//   {"model": "a.step", "name": "a", "command": "enumerate", "groups": [...] or "groups.json",
//    "partial": true, "fine": true}
// A list skips blank lines and lines that begin with '#'. Paths are taken from the manifest's folder.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vekgeom {

// One model of a batch and what to run on it. Its implicit move cannot throw (nlohmann::json's move
// is noexcept); clang-tidy counts the throws of json's own invariant checks as the move's.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct BatchEntry {
  std::string name;               // unique in the batch: its results are NAME.json and NAME.<output>
  std::string command;            // a BatchCommands() name
  std::string input;              // absolute path of the model (of the database file for pieces)
  std::string groupsFile;         // enumerate: absolute path of a groups file, or empty
  nlohmann::ordered_json groups;  // enumerate: groups given in the manifest itself, or null
  bool partial = false;           // enumerate, tessellate: read a STEP model that lost parts
  bool fine = false;              // tessellate: the finer chord tolerance
};

// Reads the manifest at `path`. Entries that name no command run `defaultCommand`. False with a
// one-line `error` that names the manifest and the place in it when it cannot be read or is wrong.
bool ReadManifest(const std::string& path, const std::string& defaultCommand, std::vector<BatchEntry>& entries,
                  std::string& error);

// Entries in and out of the JSON of a batch's plan.
nlohmann::ordered_json EntryToJson(const BatchEntry& entry);
bool EntryFromJson(const nlohmann::ordered_json& value, BatchEntry& entry);

}  // namespace vekgeom
