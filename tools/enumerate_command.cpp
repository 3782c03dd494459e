// vekgeom enumerate MODEL [--groups GROUPS.json] [--domain x0,y0,z0,x1,y1,z1] [--out DB.vekdb]
//                   [--update DB.vekdb] [--json]
// A model enumerated into geometry records, their faces resolved against the model's bodies.
#include <algorithm>
#include <array>
#include <chrono>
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

#include "frontend/model_bodies.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/enumeration_run.h"
#include "tools/file_checks.h"
#include "tools/groups_file.h"
#include "tools/record_summary.h"
#include "vek/exports.h"

namespace vekgeom {

namespace {

// Turns a model file into a geometry database on disk and reports which records were built and
// which were taken over from an earlier database. RunEnumerate settles the domain and the output
// name, and checks the output, before anything is loaded. Enumerate then does the work and fills
// an EnumerateResult, which one of the two printers shows. A database given with --update must be
// opened before the enumeration, which can then reuse its records. Doubtful records affect only
// the exit status, after the file is saved and the result printed.
struct EnumerateOptions {
  std::string model;
  // Empty, like the other optional values here, means the option was not given.
  std::string groups;
  std::vector<double> domain;
  std::string out;
  std::string update;
  bool partial = false;
  bool allowSuspect = false;
  bool json = false;
};

// Drops the folder and the last extension, so the file lands in the working folder:
// "parts/plate.v2.step" gives "plate.v2.vekdb". Without a slash, npos + 1 wraps to 0 and the whole
// text is kept. A leading dot is no extension: ".step" gives ".step.vekdb".
std::string DefaultOutput(const std::string& model) {
  std::string name = model.substr(model.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".vekdb";
}

// Expects ascending indices, as Enumerate collects them: {0, 1, 2, 5, 7, 8} becomes "0-2, 5, 7-8".
std::string Ranges(const std::vector<std::size_t>& indices) {
  std::string text;
  for (std::size_t i = 0; i < indices.size();) {
    // j ends on the last element of the run that starts at i. For {4, 5, 6, 9} the first pass
    // stops at j = 2 and writes "4-6", and the next starts at i = 3.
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
bool IsDomainBox(const std::vector<double>& values) {
  // Must come first: the copy below would write past the six-element array if there were more
  // values.
  if (values.size() != 6) return false;
  std::array<double, 6> box{};
  std::copy(values.begin(), values.end(), box.begin());
  // DomainFaultOf wants a place for the axis at fault; the usage message names all three
  // conditions, so it is not used here.
  int flatAxis = 0;
  return DomainFaultOf(box, flatAxis) == DomainFault::kNone;
}

// Numbers get the stream's default six significant digits, so 1234567 shows as 1.23457e+06; good
// for a message, not for reading the values back.
std::string ListText(const std::vector<double>& values) {
  std::ostringstream text;
  for (std::size_t i = 0; i < values.size(); ++i) text << (i > 0 ? "," : "") << values[i];
  return text.str();
}

// What an enumeration made, for the output.
struct EnumerateResult {
  std::size_t bodies = 0;
  std::vector<GroupSpec> groups;
  vek::Box domain;
  // Set by RunEnumerate before Enumerate is called, which saves to it and compares it with the
  // --update file.
  std::string file;
  long long fileBytes = 0;
  std::size_t recordsBefore = 0;  // in the --update file
  std::vector<RecordSummary> records;
  // Each record index is in exactly one of the two lists, in ascending order.
  std::vector<std::size_t> reused, rebuilt;
};

// The groups of the --groups file, or one kind-0 group of every solid. Returns the exit status.
int ChooseGroups(const EnumerateOptions& options, const ModelBodies& model, std::vector<GroupSpec>& groups) {
  if (options.groups.empty()) {
    groups = DefaultGroups(model);
    // With no solid in the model the default group is empty, and the user is told to name bodies
    // instead of getting an empty database.
    if (groups.front().bodies.empty())
      return Fail(Quoted(options.model) + " has no solid to enumerate; name bodies with --groups");
    return kExitSuccess;
  }
  std::string error;
  const GroupsFileStatus read = ReadGroupsFile(options.groups, model.names, groups, error);
  // A file that cannot be read is a failure, exit status 1; one that was read but does not hold
  // valid groups is a usage error, exit status 2.
  if (read == GroupsFileStatus::kCannotRead) return Fail(error);
  if (read == GroupsFileStatus::kInvalid) return FailUsage("--groups " + error);
  return kExitSuccess;
}

// Loads the model, enumerates it (into the --update file's database) and saves the database.
// Returns the exit status.
int Enumerate(const EnumerateOptions& options, EnumerationRun& run, EnumerateResult& result) {
  ModelBodies model;
  std::string error;
  if (!LoadModelBodies(options.model, options.partial, model, error)) return Fail(ModelError(error, model.missing));
  run.Lap("load");
  result.bodies = model.bodies.size();
  // The groups are chosen after loading because both the default group and the reading of a groups
  // file need the loaded bodies or their names.
  if (const int status = ChooseGroups(options, model, result.groups)) return status;
  // FromMinMax gets a bare pointer to the numbers; RunEnumerate has already made sure that a given
  // domain has six of them.
  result.domain = options.domain.empty() ? DefaultDomain(model) : vek::Box::FromMinMax(options.domain.data());

  // An --update file that another file replaces is only read.
  const bool onlyRead = !SameOutput(options.update, result.file);
  // With --update a.vekdb --out b.vekdb the database works on a temporary copy and a.vekdb stays
  // as it was; with --update alone it opens a.vekdb itself, which is also the file saved below.
  if (!options.update.empty() && !run.Open(options.update, onlyRead, error)) return Fail(error);
  // Counted between opening and enumerating, so that it is the number of records the file brought
  // along, not the number this run leaves.
  result.recordsBefore = run.GeometryCount();
  run.Lap("open");
  if (!run.Enumerate(model, result.groups, result.domain, error) || !run.Save(result.file, error)) return Fail(error);
  result.records = SummariseRecords(*run.db);
  run.Lap("summary");

  // run.rebuilt holds the records whose face data was started, and the others count as reused.
  // With four records and {1, 3} in it, `reused` becomes {0, 2}.
  for (std::size_t i = 0; i < result.records.size(); ++i)
    (run.rebuilt.count(i) ? result.rebuilt : result.reused).push_back(i);
  // Must follow the save to give the new size; it is -1 if the file cannot be opened.
  std::ifstream sizeProbe(result.file, std::ios::binary | std::ios::ate);
  result.fileBytes = static_cast<long long>(sizeProbe.tellg());
  return kExitSuccess;
}

void PrintJsonResult(const EnumerateOptions& options, const EnumerationRun& run, const EnumerateResult& result) {
  const RecordSummary total = TotalOf(result.records);
  nlohmann::ordered_json out;
  out["model"] = options.model;
  out["bodies"] = result.bodies;
  out["groups"] = result.groups.size();
  out["domain"] = result.domain.MinMax();
  out["records"] = RecordsToJson(result.records);
  out["totals"] = {{"records", result.records.size()},
                   {"faces", total.faces},
                   {"triangles", total.triangles},
                   {"overlapEntries", total.overlapEntries},
                   {"overlapTriangles", total.overlapTriangles},
                   {"faceArea", total.faceArea},
                   {"coveredArea", total.coveredArea}};
  out["reused"] = result.reused;
  out["rebuilt"] = result.rebuilt;
  // These are the library's own texts, so JSON has the key only with --verbose. The text output
  // shows them without it, but filtered.
  if (Verbose()) out["messages"] = run.messages;
  out["seconds"] = SecondsToJson(run.timings);
  out["file"] = result.file;
  out["fileBytes"] = result.fileBytes;
  PrintJson(out);
}

void PrintTextResult(const EnumerateOptions& options, const EnumerationRun& run, const EnumerateResult& result) {
  const vek::Box& domain = result.domain;
  const std::size_t groups = result.groups.size();
  std::cout << "vekgeom enumerate: " << options.model << ": " << result.bodies << " bodies, " << groups
            << (groups == 1 ? " group" : " groups") << ", domain (" << domain.min[0] << ", " << domain.min[1] << ", "
            << domain.min[2] << ") - (" << domain.max[0] << ", " << domain.max[1] << ", " << domain.max[2] << ")\n\n";
  PrintRecords(std::cout, result.records);
  const RecordSummary total = TotalOf(result.records);
  const std::size_t records = result.records.size();
  // The share is covered area over face area: 50 of 250 prints 20.0%. A total area of zero prints
  // 0.0% instead of dividing by it.
  std::cout << "\n  " << records << (records == 1 ? " record: " : " records: ") << total.faces << " faces with "
            << total.triangles << " triangles, " << total.overlapEntries << " overlap pieces with "
            << total.overlapTriangles << " triangles; overlap pieces cover " << std::fixed << std::setprecision(1)
            << (total.faceArea > 0 ? 100.0 * total.coveredArea / total.faceArea : 0.0)
            << "% of the record faces' area\n";
  // Only the fixed notation is cleared and the precision stays at 1; the counts that follow are
  // integers, and the seconds set both again.
  std::cout.unsetf(std::ios::fixed);
  if (!options.update.empty())
    std::cout << "  of " << result.recordsBefore << " records in " << options.update << ": reused "
              << Ranges(result.reused) << "; rebuilt " << Ranges(result.rebuilt) << "\n";
  // Skips blank messages and those that contain "InitGeometry(", and cuts trailing spaces and line
  // ends from the rest. The blank test comes first, so the search for the last character to keep
  // cannot fail.
  for (const std::string& text : run.messages)
    if (text.find_first_not_of(" \n") != std::string::npos && text.find("InitGeometry(") == std::string::npos)
      std::cout << "  message: " << text.substr(0, text.find_last_not_of(" \n") + 1) << "\n";
  std::cout << "  seconds:";
  for (const auto& item : run.timings.items())
    std::cout << "  " << item.key() << " " << std::fixed << std::setprecision(3) << item.value().get<double>();
  std::cout << "\n  database file " << result.file << " (" << result.fileBytes << " bytes)\n";
}

int RunEnumerate(const EnumerateOptions& options) {
  // An absent domain is fine and becomes DefaultDomain later; a given one is refused here, before
  // the model is loaded.
  if (!options.domain.empty() && !IsDomainBox(options.domain)) {
    return FailUsage("--domain needs x0,y0,z0,x1,y1,z1 with finite numbers and x0 < x1, y0 < y1, z0 < z1, not " +
                     ListText(options.domain));
  }
  EnumerateResult result;
  // --out wins over --update, which wins over the name derived from the model; outOption below
  // must follow the same order, so that an error names the option the path came from.
  result.file = !options.out.empty()      ? options.out
                : !options.update.empty() ? options.update
                                          : DefaultOutput(options.model);
  const char* const outOption = !options.out.empty() ? "--out" : !options.update.empty() ? "--update" : "the output";
  // The --update file is read and then replaced: the one input that may be written.
  if (const int status =
          CheckOutput(outOption, {result.file}, {{"the model", options.model}, {"the groups file", options.groups}}))
    return status;

  EnumerationRun run;
  if (const int status = Enumerate(options, run, result)) return status;
  if (options.json) PrintJsonResult(options, run, result);
  else PrintTextResult(options, run, result);
  // By now the file is saved and the output printed, so doubted records cost nothing but the exit
  // status, and --allow-suspect turns that back to 0.
  const std::string suspect = SuspectRecords(result.records);
  if (!suspect.empty()) return FailSuspect(suspect + " of " + Quoted(result.file), options.allowSuspect);
  return kExitSuccess;
}

}  // namespace

void AddEnumerateCommand(CLI::App& app) {
  // Shared with the callback because parsing and running happen after this function has returned.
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
  // The comma splits one argument into the vector, so 0,0,0,10,10,5 arrives as six numbers; their
  // order and finiteness are checked by IsDomainBox.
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
  AddPartialFlag(*command, options->partial);
  AddAllowSuspectFlag(*command, options->allowSuspect);
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
