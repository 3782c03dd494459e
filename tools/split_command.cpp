// vekgeom split MODEL --body N --direction x,y,z --out A.step|A.brep B.step|B.brep [--json]: cuts one body of a
// model at the mid-plane between its extreme planar faces across the direction and writes the halves.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/model_bodies.h"
#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "tools/file_extension.h"
#include "tools/output_files.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

struct SplitOptions {
  std::string model;
  int body = 0;
  std::vector<double> direction;
  std::vector<std::string> out;
  bool partial = false;
  bool json = false;
};

// The model files SaveModel writes.
bool IsModelPath(const std::string& path) {
  const std::string extension = LowerExtension(path);
  return extension == "brep" || extension == "brp" || extension == "step" || extension == "stp";
}

// Reads three components without a check; the option's fixed count of values guarantees them.
std::string DirectionText(const std::vector<double>& d) {
  std::ostringstream text;
  text << "(" << d[0] << ", " << d[1] << ", " << d[2] << ")";
  return text.str();
}

// Gives 0 when the kernel cannot measure the body, so the report still appears.
double VolumeOf(const shared_ptr<IVEKTopolBody>& body) {
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  return body->GetMassProperties(1.0, properties) == VEK_OK ? properties[3] : 0.0;
}

// Returns null when there are no services or they set no factory; the caller must test for it.
shared_ptr<IVEKTopolBodyFactory> KernelFactory() {
  shared_ptr<IVEKTopolBodyFactory> factory;
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  if (services) services->GetTopolBodyFactory(factory);
  return factory;
}

// Refuses bad options first, then loads the model, splits the body, writes both halves as one set
// and reports. The reads of out[0] and out[1] rely on the command line accepting exactly two
// files.
int RunSplit(const SplitOptions& options) {
  const std::vector<double>& d = options.direction;
  // NaN and infinity are refused first, then the zero vector, which points nowhere. The length
  // does not matter to this test: 0,0,-2 passes.
  if (!std::all_of(d.begin(), d.end(), [](double c) { return std::isfinite(c); }) ||
      std::all_of(d.begin(), d.end(), [](double c) { return c == 0.0; })) {
    return FailUsage("--direction needs three finite numbers x,y,z, not all 0, not " + DirectionText(d));
  }
  // Tested before the number is converted to an unsigned type below, where -1 would become a huge
  // index and be reported as a body the model does not have.
  if (options.body < 0) return FailUsage("--body needs a body's number from 0, not " + std::to_string(options.body));
  for (const std::string& path : options.out) {
    if (!IsModelPath(path)) {
      return FailUsage("cannot write " + Quoted(path) + ": the halves are written as .step, .stp, .brep or .brp files");
    }
  }
  // With a single file for both, one half would take the place of the other.
  if (SameOutput(options.out[0], options.out[1])) {
    return FailUsage("--out: the two halves need two different files, not " + Quoted(options.out[0]) + " and " +
                     Quoted(options.out[1]) + ", which are one");
  }
  if (const int status = CheckOutput("--out", options.out, {{"the model", options.model}})) return status;
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  std::string error;
  VEK_System::LoadModelOptions loading;
  loading.partial = options.partial;
  // Only the geometry is used here; bodies are addressed by number and never by name.
  loading.partNames = false;
  if (VEK_System::LoadModel(options.model, bodies, attributes, error, loading) != VEK_OK)
    return Fail(ModelError(error, attributes.missing));
  // Needs the loaded model: with 3 bodies the numbers 0 to 2 pass, and 3 is refused with the count
  // in the message.
  if (static_cast<std::size_t>(options.body) >= bodies.size()) {
    return FailUsage("--body: " + Quoted(options.model) + " has " + std::to_string(bodies.size()) +
                     (bodies.size() == 1 ? " body" : " bodies") + ", numbered from 0; there is no body " +
                     std::to_string(options.body));
  }
  const shared_ptr<IVEKTopolBodyFactory> factory = KernelFactory();
  if (!factory) {
    return Fail("the kernel has no body factory");
  }

  const shared_ptr<IVEKTopolUtils> utils = VEK_Geometry::CreateTopolUtils();
  std::vector<shared_ptr<IVEKTopolBody>> halves(2);
  const vek_long result = utils->SplitBody(bodies[static_cast<std::size_t>(options.body)], options.direction.data(),
                                           factory, halves[0], halves[1]);
  if (result != VEK_OK) {
    // Only VEK_NOT_AVAILABLE gets the explanation of what a body must be like to be cut; other
    // codes pass a null pointer in its place.
    return Fail(ResultError(
        "cannot split body " + std::to_string(options.body) + " across " + DirectionText(options.direction), result,
        result == VEK_NOT_AVAILABLE ? "it needs a solid with two parallel planar faces across the "
                                      "direction, and halves in one piece each"
                                    : nullptr));
  }
  // Both halves are whole before either takes its place.
  OutputFiles files;
  for (std::size_t i = 0; i < 2; ++i) {
    const int file = files.Start(options.out[i]);
    // A file that could not be started is passed over here, and the commit below reports it. When
    // saving fails, the flush tells the causes apart: if it succeeds, the message is the model
    // writer's, otherwise the file's own.
    if (file >= 0 && VEK_System::SaveModel(files.Stream(file), options.out[i], {halves[i]}, error) != VEK_OK)
      return Fail(files.Flush() ? error : files.Error());
  }
  // One commit covers both files, so it must stay after the loop.
  if (!files.Commit()) return Fail(files.Error());

  // Measured after the commit, so a volume that cannot be computed shows as 0 and does not cost
  // the user the written halves.
  const double volumes[2] = {VolumeOf(halves[0]), VolumeOf(halves[1])};
  if (options.json) {
    // This JSON type sorts its keys, so the output begins with body and direction, not with the
    // model that is set first.
    nlohmann::json out;
    out["model"] = options.model;
    out["body"] = options.body;
    out["direction"] = options.direction;
    out["halves"] = nlohmann::json::array();
    for (std::size_t i = 0; i < 2; ++i) out["halves"].push_back({{"file", options.out[i]}, {"volume", volumes[i]}});
    PrintJson(out);
  } else {
    std::cout << "body " << options.body << " of " << options.model << " split across "
              << DirectionText(options.direction) << ":\n";
    for (std::size_t i = 0; i < 2; ++i) std::cout << "  " << options.out[i] << ": volume " << volumes[i] << "\n";
  }
  return 0;
}

}  // namespace

// The callback shares ownership of the options, because they are filled in and used after this
// function has returned.
void AddSplitCommand(CLI::App& app) {
  auto options = std::make_shared<SplitOptions>();
  CLI::App* command =
      AddCommand(app, "split", "Cut a body in two at the mid-plane between its extreme planar faces across a direction",
                 [options] { return RunSplit(*options); });
  command->add_option("model", options->model, "The model file (.step, .stp, .brep, .brp)")->required();
  command->add_option("--body", options->body, "The body's number, from 0 as inspect lists them")->required();
  // The comma splits one argument such as 0,0,1 into three values, and the fixed count turns away
  // any other number of them before RunSplit indexes the vector.
  command->add_option("--direction", options->direction, "The direction across which to cut, as x,y,z")
      ->required()
      ->delimiter(',')
      ->expected(3);
  command->add_option("--out", options->out, "The two files for the halves (.step, .stp, .brep, .brp)")
      ->required()
      ->expected(2);
  AddPartialFlag(*command, options->partial);
  command->add_flag("--json", options->json, "Print JSON instead of text");
}

}  // namespace vekgeom
