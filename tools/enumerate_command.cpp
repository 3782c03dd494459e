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
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tessellation/box_helpers.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/enumeration_run.h"
#include "tools/file_checks.h"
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

// One kind-0 group of every solid.
std::vector<GroupSpec> DefaultGroups(const ModelBodies& model) {
  GroupSpec all;
  for (std::size_t i = 0; i < model.kernel.size(); ++i) {
    int kind = eVEKBodyOther;
    model.kernel[i]->GetBodyKind(kind);
    if (kind == eVEKBodySolid) all.bodies.push_back(i);
  }
  return {all};
}

// The model's box enlarged by a tenth of its diagonal on every side.
void DefaultDomain(const ModelBodies& model, double domain[6]) {
  vek::UnionBox(model.kernel, domain);
  const double margin = 0.1 * vek::BoxDiagonal(domain);
  for (int k = 0; k < 3; ++k) {
    domain[k] -= margin;
    domain[k + 3] += margin;
  }
}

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

// A box with finite corners and room inside along every axis.
bool IsDomainBox(const std::vector<double>& box) {
  if (box.size() != 6) return false;
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(box[k]) || !std::isfinite(box[k + 3]) || !(box[k] < box[k + 3])) return false;
  return true;
}

std::string ListText(const std::vector<double>& values) {
  std::ostringstream text;
  for (std::size_t i = 0; i < values.size(); ++i) text << (i > 0 ? "," : "") << values[i];
  return text.str();
}

int RunEnumerate(const EnumerateOptions& options) {
  if (!options.domain.empty() && !IsDomainBox(options.domain)) {
    return FailUsage("--domain needs x0,y0,z0,x1,y1,z1 with finite numbers and x0 < x1, y0 < y1, z0 < z1, not " +
                     ListText(options.domain));
  }
  const std::string outPath = !options.out.empty()      ? options.out
                              : !options.update.empty() ? options.update
                                                        : DefaultOutput(options.model);
  const char* const outOption = !options.out.empty() ? "--out" : !options.update.empty() ? "--update" : "the output";
  // The --update file is read and then replaced: the one input that may be written.
  if (const int status =
          CheckOutput(outOption, {outPath}, {{"the model", options.model}, {"the groups file", options.groups}}))
    return status;

  EnumerationRun run;
  ModelBodies model;
  std::string error;
  if (!LoadModelBodies(options.model, model, error)) return Fail(error);
  run.Lap("load");

  std::vector<GroupSpec> groups;
  if (!options.groups.empty()) {
    const GroupsFileStatus read = ReadGroupsFile(options.groups, model.bodies.size(), groups, error);
    if (read == GroupsFileStatus::kCannotRead) return Fail(error);
    if (read == GroupsFileStatus::kInvalid) return FailUsage("--groups " + error);
  } else {
    groups = DefaultGroups(model);
    if (groups.front().bodies.empty()) {
      return Fail(Quoted(options.model) + " has no solid to enumerate; name bodies with --groups");
    }
  }
  double domain[6];
  if (!options.domain.empty()) std::copy(options.domain.begin(), options.domain.end(), domain);
  else DefaultDomain(model, domain);

  if (!options.update.empty() && !run.Open(options.update, error)) return Fail(error);
  const std::size_t recordsBefore = run.GeometryCount();
  run.Lap("open");

  if (!run.Enumerate(model, groups, domain, error) || !run.Save(outPath, error)) return Fail(error);
  const std::vector<RecordSummary> records = SummariseRecords(*run.db);
  run.Lap("summary");

  std::vector<std::size_t> reused, rebuilt;
  for (std::size_t i = 0; i < records.size(); ++i) (run.rebuilt.count(i) ? rebuilt : reused).push_back(i);
  const RecordSummary total = TotalOf(records);
  std::ifstream sizeProbe(outPath, std::ios::binary | std::ios::ate);
  const long long fileBytes = static_cast<long long>(sizeProbe.tellg());

  if (options.json) {
    nlohmann::ordered_json out;
    out["model"] = options.model;
    out["bodies"] = model.bodies.size();
    out["groups"] = groups.size();
    out["domain"] = std::vector<double>(domain, domain + 6);
    out["records"] = RecordsToJson(records);
    out["totals"] = {{"records", records.size()},
                     {"faces", total.faces},
                     {"triangles", total.triangles},
                     {"overlapEntries", total.overlapEntries},
                     {"overlapTriangles", total.overlapTriangles},
                     {"faceArea", total.faceArea},
                     {"coveredArea", total.coveredArea}};
    out["reused"] = reused;
    out["rebuilt"] = rebuilt;
    if (Verbose()) out["messages"] = run.messages;
    out["seconds"] = SecondsToJson(run.timings);
    out["file"] = outPath;
    out["fileBytes"] = fileBytes;
    PrintJson(out);
    return 0;
  }
  std::cout << "vekgeom enumerate: " << options.model << ": " << model.bodies.size() << " bodies, " << groups.size()
            << (groups.size() == 1 ? " group" : " groups") << ", domain (" << domain[0] << ", " << domain[1] << ", "
            << domain[2] << ") - (" << domain[3] << ", " << domain[4] << ", " << domain[5] << ")\n\n";
  PrintRecords(std::cout, records);
  std::cout << "\n  " << records.size() << (records.size() == 1 ? " record: " : " records: ") << total.faces
            << " faces with " << total.triangles << " triangles, " << total.overlapEntries << " overlap pieces with "
            << total.overlapTriangles << " triangles; overlap pieces cover " << std::fixed << std::setprecision(1)
            << (total.faceArea > 0 ? 100.0 * total.coveredArea / total.faceArea : 0.0)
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
  command->add_option(
      "--groups", options->groups,
      "JSON list of groups, a record each: [{\"kind\": 0, \"bodies\": [0, 1], \"flagged\": [], "
      "\"tertiary\": []}], body indices as `vekgeom inspect` numbers them; kind 0: the union of the "
      "group's bodies, kind 1: the model (with the tertiary bodies) without the bodies of this and "
      "earlier kind-1 groups; a body in one group of a kind (default: one kind-0 group of every solid)");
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
