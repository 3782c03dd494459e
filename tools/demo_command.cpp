// vekgeom demo: a sample model made in code, with overlapping solids in two groups of different
// kinds, enumerated into a geometry database that is saved, reopened, checked face by face and
// enumerated again without rebuilding anything.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bodies/body_geometry.h"
#include "files/platform_files.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/enumeration_run.h"
#include "tools/file_checks.h"
#include "tools/record_summary.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// Builds four solids, enumerates them into a database file and checks that file through a second
// database object. RunDemo drives the steps: it checks a given path, settles the file, lets
// RunSample fill a DemoResult, and hands that to one of the two printers. RunSample must save
// before it reopens, and must compare before it enumerates again, because both steps use the same
// reopened database. Body numbers are positions shared by MakeSampleModel, kBodyNames,
// SampleGroups and the fixed group text in PrintTextResult, so a new order in one needs the same
// change in the others.
struct DemoOptions {
  std::string out;
  bool json = false;
};

// The database file: the one given with --out, or one of this run in the temporary folder that
// goes when the demo ends.
class DemoFile {
 public:
  // path_ is computed from temporary_, so temporary_ must stay declared first: members are
  // initialised in declaration order. The process id keeps demos that run at the same time apart.
  // The name is appended directly, so the folder text has to bring its own trailing separator.
  explicit DemoFile(const std::string& given)
      : temporary_(given.empty()),
        path_(temporary_ ? VEKWideToUtf8(vek::platform::TempDirectory()) + "vekgeom-demo-" +
                               std::to_string(::getpid()) + ".vekdb"
                         : given) {}
  // Also runs when a step failed before anything was saved; std::remove then just reports a
  // missing file, and that result is ignored.
  ~DemoFile() {
    if (temporary_) std::remove(path_.c_str());
  }
  // A copy would remove the same temporary file in its own destructor, perhaps while the other
  // object still uses it.
  DemoFile(const DemoFile&) = delete;
  DemoFile& operator=(const DemoFile&) = delete;

  const std::string& Path() const { return path_; }
  bool Temporary() const { return temporary_; }

 private:
  bool temporary_;
  std::string path_;
};

// Indexed by body number, in the order in which MakeSampleModel returns the bodies.
const std::array<const char*, 4> kBodyNames = {"plate with hole", "boss", "sphere", "cone"};

// A plate with a hole (a Boolean), a boss standing in the plate, a sphere cutting into its
// edge, and a cone apart.
std::vector<shared_ptr<IVEKTopolBody>> MakeSampleModel() {
  // The hole's cylinder starts at z = -1, below the plate's underside at 0, so the two bottom
  // faces do not coincide in the subtraction. The sphere's centre (30, 80, 12) lies on the plate's
  // upper edge at y = 80, so with radius 20 it is partly inside the plate and partly outside.
  const double z[3] = {0, 0, 1};
  const double plateMin[3] = {0, 0, 0};
  const double plateMax[3] = {120, 80, 12};
  const double holeBase[3] = {40, 40, -1};
  const double bossBase[3] = {90, 40, 0};
  const double sphereCentre[3] = {30, 80, 12};
  const double coneBase[3] = {90, 120, 0};

  const shared_ptr<IVEKTopolBody> plate = VEK_System::MakeBox(plateMin, plateMax);
  const shared_ptr<IVEKTopolBody> hole = VEK_System::MakeCylinder(holeBase, z, 15, 14);
  // An empty list stands for failure here and below; RunSample notices it because it wants exactly
  // four bodies.
  if (!plate || !hole) return {};
  vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
  tools.resize(1);
  tools[0] = hole;
  vek_long error = 0;
  vek_shared_array<shared_ptr<IVEKTopolBody>> drilled;
  // The subtraction counts as done only if the call succeeds, reports no error of its own and
  // yields a single body, since only drilled[0] is used.
  if (plate->Boolean(eVEKBooleanSubtract, tools, error, drilled) != VEK_OK || error != 0 || drilled.size() != 1)
    return {};
  std::vector<shared_ptr<IVEKTopolBody>> model = {drilled[0], VEK_System::MakeCylinder(bossBase, z, 12, 32),
                                                  VEK_System::MakeSphere(sphereCentre, 20),
                                                  VEK_System::MakeCone(coneBase, z, 20, 5, 40)};
  for (const auto& body : model)
    if (!body) return {};
  return model;
}

// Faces of the two databases that differ in triangles, key or links.
std::size_t CompareFaces(IVEKGeometryDatabase& original, IVEKGeometryDatabase& reopened, std::size_t faceEntries) {
  std::size_t differing = 0;
  for (std::size_t n = 0; n < faceEntries; ++n) {
    const vek_long number = static_cast<vek_long>(n);
    vek_shared_array<float> p1, n1, a1, b1, p2, n2, a2, b2;
    // The two keys start with different values, so a face whose key neither call fills in counts
    // as differing instead of matching by accident.
    vek_long count1 = 0, count2 = 0, key1 = -2, key2 = -3;
    vek_shared_array<vek_long> linked1, linked2;
    // If the first read fails the second is skipped, and the face counts as differing whatever the
    // arrays hold.
    const bool read = original.GetFaceTessellation(number, p1, n1, a1, b1, count1) == VEK_OK &&
                      reopened.GetFaceTessellation(number, p2, n2, a2, b2, count2) == VEK_OK;
    original.GetFaceKeyOfNumber(number, key1);
    reopened.GetFaceKeyOfNumber(number, key2);
    original.GetLinkedFaceNumbers(number, linked1);
    reopened.GetLinkedFaceNumbers(number, linked2);
    // Sizes are compared before contents because this form of std::equal reads as many elements
    // from the second array as the first one has. Floats must match exactly, with no tolerance.
    // The two further arrays of each tessellation take no part.
    const bool same = read && count1 == count2 && key1 == key2 && p1.size() == p2.size() &&
                      std::equal(p1.begin(), p1.end(), p2.begin()) && n1.size() == n2.size() &&
                      std::equal(n1.begin(), n1.end(), n2.begin()) && linked1.size() == linked2.size() &&
                      std::equal(linked1.begin(), linked1.end(), linked2.begin());
    if (!same) ++differing;
  }
  return differing;
}

// Every face entry is a record face or an overlap piece linked with one.
std::size_t FaceEntryCount(const std::vector<RecordSummary>& records) {
  // Two records with 6 faces and 2 overlap entries, and 5 faces and 1 overlap entry, give 14, so
  // CompareFaces asks for the numbers 0 to 13.
  std::size_t count = 0;
  for (const RecordSummary& r : records) count += r.faces + r.overlapEntries;
  return count;
}

// The sample model's groups: the union of the plate, the boss and the sphere (kind 0), and what
// is left of the model without the plate (kind 1).
std::vector<GroupSpec> SampleGroups() {
  // Body 0 may appear in both groups because their kinds differ. The cone, body 3, is named in
  // neither, but belongs to what kind 1 leaves of the model.
  GroupSpec solids;
  solids.kind = 0;
  solids.bodies = {0, 1, 2};
  GroupSpec rest;
  rest.kind = 1;
  rest.bodies = {0};
  return {solids, rest};
}

// What the demo found, for the output.
struct DemoResult {
  std::vector<GroupSpec> groups;
  std::vector<RecordSummary> records;
  std::size_t faceEntries = 0;
  std::size_t facesThatDiffer = 0;
  // Indices of the records whose face data was built in the second enumeration; empty when all
  // were reused.
  std::vector<std::size_t> rebuiltAgain;
  long long fileBytes = 0;

  // Meaningful only after RunSample succeeded: a fresh result, with nothing compared yet, would
  // pass too.
  bool Passed() const { return facesThatDiffer == 0 && rebuiltAgain.empty(); }
};

// Builds the sample model, enumerates it into `file`, reopens the file, compares it face by face
// and enumerates again on it. Returns the exit status of a step that failed, 0 otherwise.
int RunSample(const DemoFile& file, EnumerationRun& run, DemoResult& result) {
  const std::vector<shared_ptr<IVEKTopolBody>> kernelBodies = MakeSampleModel();
  if (kernelBodies.size() != 4) return Fail("the kernel could not build the sample model");
  const ModelBodies model = WrapWithContentGuids(kernelBodies);
  const vek::Box domain = vek::UnionBox(model.kernel).Enlarged(10.0);
  result.groups = SampleGroups();
  run.Lap("build model");

  std::string error;
  // Save runs only if the enumeration succeeded, and whichever of the two fails has filled
  // `error`.
  if (!run.Enumerate(model, result.groups, domain, error) || !run.Save(file.Path(), error)) return Fail(error);
  result.records = SummariseRecords(*run.db);
  result.faceEntries = FaceEntryCount(result.records);

  EnumerationRun reopened(false);  // quick: no progress
  // With onlyRead false the database opens the saved file itself, not a temporary copy of it.
  if (!reopened.Open(file.Path(), false, error)) return Fail(error);
  result.facesThatDiffer = CompareFaces(*run.db, *reopened.db, result.faceEntries);
  // The laps are taken on `run`, whose timings are printed; those that `reopened` records for
  // itself are not shown.
  run.Lap("reopen and compare");
  // Takes the same model, groups and domain as the first enumeration, so a record that is rebuilt
  // here was not recognised from the file.
  if (!reopened.Enumerate(model, result.groups, domain, error)) return Fail(error);
  run.Lap("enumerate again");
  result.rebuiltAgain.assign(reopened.rebuilt.begin(), reopened.rebuilt.end());
  // Opening at the end makes the read position the file size; if the file cannot be opened, tellg
  // gives -1.
  std::ifstream sizeProbe(file.Path(), std::ios::binary | std::ios::ate);
  result.fileBytes = static_cast<long long>(sizeProbe.tellg());
  return kExitSuccess;
}

// ordered_json keeps the keys in the order they are assigned here, and PrintJson puts "format"
// before them.
void PrintJsonResult(const DemoFile& file, const EnumerationRun& run, const DemoResult& result) {
  const RecordSummary total = TotalOf(result.records);
  nlohmann::ordered_json out;
  out["bodies"] = kBodyNames;
  out["groups"] = nlohmann::ordered_json::array();
  for (const GroupSpec& group : result.groups)
    out["groups"].push_back({{"kind", group.kind}, {"bodies", group.bodies}});
  out["records"] = RecordsToJson(result.records);
  out["faceEntries"] = result.faceEntries;
  out["triangles"] = total.triangles;
  out["overlapTriangles"] = total.overlapTriangles;
  out["file"] = file.Path();
  out["fileBytes"] = result.fileBytes;
  out["facesThatDiffer"] = result.facesThatDiffer;
  out["rebuiltWhenEnumeratedAgain"] = result.rebuiltAgain;
  out["seconds"] = SecondsToJson(run.timings);
  PrintJson(out);
}

void PrintTextResult(const DemoFile& file, const EnumerationRun& run, const DemoResult& result) {
  std::cout << "vekgeom demo: a sample model enumerated into a geometry database\n\n";
  for (std::size_t b = 0; b < std::size(kBodyNames); ++b) std::cout << "  body " << b << "  " << kBodyNames[b] << "\n";
  // Fixed text that describes what SampleGroups returns; it does not follow a change there.
  std::cout << "  group 0, kind 0: bodies 0, 1, 2 (their union)\n"
               "  group 1, kind 1: body 0 (what is left of the model without it)\n\n";
  PrintRecords(std::cout, result.records);
  const RecordSummary total = TotalOf(result.records);
  std::cout << "\n  " << result.faceEntries << " face entries: " << total.faces << " faces with " << total.triangles
            << " triangles, " << total.overlapEntries << " overlap pieces with " << total.overlapTriangles
            << " triangles\n";
  std::cout << "  database file " << file.Path() << " (" << result.fileBytes << " bytes"
            << (file.Temporary() ? "; removed at the end, --out keeps it" : "") << ")\n";
  std::cout << "  reopened: "
            << (result.facesThatDiffer == 0 ? "every face's triangles, key and links read back unchanged"
                                            : std::to_string(result.facesThatDiffer) + " faces differ")
            << "\n  enumerated again on the reopened file: "
            << (result.rebuiltAgain.empty() ? "every record reused"
                                            : std::to_string(result.rebuiltAgain.size()) + " rebuilt")
            << "\n\n  seconds:";
  for (const auto& item : run.timings.items())
    std::cout << "  " << item.key() << " " << std::fixed << std::setprecision(3) << item.value().get<double>();
  std::cout << "\n";
}

int RunDemo(const DemoOptions& options) {
  if (!options.out.empty())
    if (const int status = CheckOutput("--out", {options.out}, {})) return status;
  // Declared before `run`, so it is destroyed after it: a temporary file is removed only once the
  // run object is gone.
  const DemoFile file(options.out);
  EnumerationRun run;
  DemoResult result;
  if (const int status = RunSample(file, run, result)) return status;
  if (options.json) PrintJsonResult(file, run, result);
  else PrintTextResult(file, run, result);
  // Failed checks are still printed in full; they show in the exit status, while a step that could
  // not run has returned above without any result.
  return result.Passed() ? kExitSuccess : kExitFailure;
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
  // The parser writes into these options and the callback reads them after this function has
  // returned, so the callback's shared pointer has to keep them alive.
  auto options = std::make_shared<DemoOptions>();
  CLI::App* command = AddCommand(
      app, "demo", "Enumerate a sample model into a geometry database, save, reopen and check it (the main job)",
      [options] { return RunDemo(*options); });
  command->add_option("--out", options->out,
                      "Where to write the database file (default: a file in the temporary folder, removed at the end)");
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
