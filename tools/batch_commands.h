// The vekgeom commands that a batch runs on its models: the settings each takes from a manifest,
// the command line it runs with, the files it writes and the figures of its JSON in a summary.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/batch_manifest.h"

namespace vekgeom {

struct BatchCommand {
  const char* name;
  const char* output;  // the extension of the file it writes for each model; null for none
  bool groups;         // takes "groups"
  bool partial;        // takes "partial"
  bool fine;           // takes "fine"
};

// The command of that name; null when a batch runs none of that name.
const BatchCommand* FindBatchCommand(const std::string& name);
// "enumerate, tessellate, pieces", for messages.
std::string BatchCommandNames();

// The groups file that a batch writes for groups given in its manifest, in the batch's folder.
std::string InlineGroupsFile(const BatchEntry& entry);

// The command line after the program, for a child that runs in the batch's folder with `threads`
// threads (0: one per core).
std::vector<std::string> CommandArguments(const BatchEntry& entry, int threads);
// The files it writes there.
std::vector<std::string> CommandOutputs(const BatchEntry& entry);
// The files whose content decides its result: the model and its groups file.
std::vector<std::string> CommandInputs(const BatchEntry& entry);

// The figures of a summary's row taken from the command's JSON document: records, bodies, volume,
// faces and triangles, each where the command reports it.
nlohmann::ordered_json FiguresOf(const std::string& command, const nlohmann::ordered_json& output);

}  // namespace vekgeom
