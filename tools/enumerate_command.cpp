// vekgeom enumerate MODEL [--groups GROUPS.json] [--domain x0,y0,z0,x1,y1,z1] [--out DB.vekdb]
//                   [--update DB.vekdb] [--json]
// A model enumerated into geometry records, their faces resolved against the model's bodies.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/enumeration_run.h"
#include "tools/groups_file.h"
#include "tools/model_bodies.h"
#include "tools/record_summary.h"
#include "vek/exports.h"

namespace vekgeom {

namespace {

struct EnumerateOptions {
  std::string model;
  std::string groups;
  std::vector<double> domain;
  std::string out;
  std::string update;
  bool json = false;
};

std::string DefaultOutput(const std::string& model) {
  std::string name = model.substr(model.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".vekdb";
}

std::string Ranges(const std::vector<std::size_t>& indices) {
  std::string text;
  for (std::size_t i = 0; i < indices.size();) {
    std::size_t j = i;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(indices[i]);
    if (j > i) text += "-" + std::to_string(indices[j]);
    i = j + 1;
  }
  return text.empty() ? "none" : text;
}

int RunEnumerate(const EnumerateOptions& options) {
  EnumerationRun run;
  ModelBodies model;
  std::string error;
  if (!LoadModelBodies(options.model, model, error)) return Fail(error);
  run.Lap("load");

  std::vector<GroupSpec> groups;
  if (!options.groups.empty()) {
    if (!ReadGroupsFile(options.groups, model.bodies.size(), groups, error)) return Fail(error);
  } else {
    groups = DefaultGroups(model);
    if (groups.front().bodies.empty()) {
      return Fail(Quoted(options.model) + " has no solid to enumerate; name bodies with --groups");
    }
  }
  double domain[6];
  if (!options.domain.empty()) std::copy(options.domain.begin(), options.domain.end(), domain);
  else DefaultDomain(model, domain);

  const std::string outPath = !options.out.empty()      ? options.out
                              : !options.update.empty() ? options.update
                                                        : DefaultOutput(options.model);
  if (!options.update.empty() && !run.Open(options.update, error)) return Fail(error);
  const std::size_t recordsBefore = run.GeometryCount();
  run.Lap("open");

  if (!run.Enumerate(model, groups, domain, error) || !run.Save(outPath, error)) return Fail(error);
  const std::vector<RecordSummary> records = SummariseRecords(*run.db);
  run.Lap("summary");

  std::vector<std::size_t> reused, rebuilt;
  for (std::size_t i = 0; i < records.size(); ++i) (run.rebuilt.count(i) ? rebuilt : reused).push_back(i);
  RecordSummary total;
  for (const RecordSummary& r : records) {
    total.faces += r.faces;
    total.overlapEntries += r.overlapEntries;
    total.triangles += r.triangles + r.overlapTriangles;
    total.faceArea += r.faceArea;
    total.coveredArea += r.coveredArea;
  }
  std::ifstream sizeProbe(outPath, std::ios::binary | std::ios::ate);
  const long long fileBytes = static_cast<long long>(sizeProbe.tellg());

  if (options.json) {
    nlohmann::ordered_json out;
    out["model"] = options.model;
    out["bodies"] = model.bodies.size();
    out["groups"] = groups.size();
    out["domain"] = std::vector<double>(domain, domain + 6);
    out["records"] = RecordsToJson(records);
    out["totals"] = {
        {"records", records.size()},    {"faces", total.faces},       {"overlapEntries", total.overlapEntries},
        {"triangles", total.triangles}, {"faceArea", total.faceArea}, {"coveredArea", total.coveredArea}};
    out["reused"] = reused;
    out["rebuilt"] = rebuilt;
    out["messages"] = run.messages;
    out["seconds"] = run.timings;
    out["file"] = outPath;
    out["fileBytes"] = fileBytes;
    PrintJson(out);
    return 0;
  }
  std::cout << "vekgeom enumerate: " << options.model << ": " << model.bodies.size() << " bodies, " << groups.size()
            << (groups.size() == 1 ? " group" : " groups") << ", domain (" << domain[0] << ", " << domain[1] << ", "
            << domain[2] << ") - (" << domain[3] << ", " << domain[4] << ", " << domain[5] << ")\n\n";
  PrintRecords(std::cout, records);
  std::cout << "\n  " << records.size() << " records, " << total.faces << " faces, " << total.overlapEntries
            << " overlap entries, " << total.triangles << " triangles; overlap pieces cover " << std::fixed
            << std::setprecision(1) << (total.faceArea > 0 ? 100.0 * total.coveredArea / total.faceArea : 0.0)
            << "% of the record faces' area\n";
  std::cout.unsetf(std::ios::fixed);
  if (!options.update.empty())
    std::cout << "  of " << recordsBefore << " records in " << options.update << ": reused " << Ranges(reused)
              << "; rebuilt " << Ranges(rebuilt) << "\n";
  for (const std::string& text : run.messages)
    if (text.find_first_not_of(" \n") != std::string::npos && text.find("InitGeometry(") == std::string::npos)
      std::cout << "  message: " << text.substr(0, text.find_last_not_of(" \n") + 1) << "\n";
  std::cout << "  seconds:";
  for (const auto& item : run.timings.items())
    std::cout << "  " << item.key() << " " << std::fixed << std::setprecision(3) << item.value().get<double>();
  std::cout << "\n  database file " << outPath << " (" << fileBytes << " bytes)\n";
  return 0;
}

}  // namespace

void AddEnumerateCommand(CLI::App& app) {
  auto options = std::make_shared<EnumerateOptions>();
  CLI::App* command =
      AddCommand(app, "enumerate", "Enumerate a STEP or BREP model into geometry records and resolve their faces",
                 [options] { return RunEnumerate(*options); });
  command->add_option("model", options->model, "The model file (.step, .stp, .brep, .brp)")->required();
  command->add_option("--groups", options->groups,
                      "JSON list of groups: [{\"kind\": 0, \"bodies\": [0, 1], \"flagged\": [], \"tertiary\": []}]; "
                      "body indices as `vekgeom inspect` numbers them (default: one kind-0 group of every solid)");
  command
      ->add_option("--domain", options->domain,
                   "Domain box x0,y0,z0,x1,y1,z1 (default: the model's box "
                   "enlarged by a tenth of its diagonal on every side)")
      ->delimiter(',')
      ->expected(6);
  command->add_option("--out", options->out,
                      "Where to write the database file (default: MODEL's name .vekdb, or "
                      "the --update file)");
  command->add_option("--update", options->update,
                      "Enumerate into this existing database file, reusing the records that still match");
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
