// vekgeom tessellate: every body of a model through the body tessellator.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bodies/body_geometry.h"
#include "frontend/model_bodies.h"
#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "tools/mesh_file.h"
#include "tools/part_colours.h"
#include "tools/progress.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

struct Options {
  std::string model;
  bool fine = false;
  std::string size;
  CLI::Option* sizeOption = nullptr;  // given, even empty (an error), or not
  std::string out;
  bool partial = false;
  bool json = false;
};

struct BodyResult {
  int faces = 0;
  long long triangles = 0;
  double chordTolerance = 0.0;
  int tries = 0;
};

// A kernel body seen through a counter of the tessellators the driver asks it for: one per try.
class CountingBody : public IVEKTopolBody {
 public:
  explicit CountingBody(const shared_ptr<IVEKTopolBody>& body) : body_(body) {}
  int Tessellators() const { return tessellators_; }

  vek_long Copy(shared_ptr<IVEKTopolBody>& copy) override { return body_->Copy(copy); }
  vek_long GetBox(double box[6]) override { return body_->GetBox(box); }
  vek_long Boolean(vek_long operation, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results) override {
    return body_->Boolean(operation, tools, error, results);
  }
  vek_long GetMassProperties(double accuracy, boost::array<double, 4>& properties) override {
    return body_->GetMassProperties(accuracy, properties);
  }
  vek_long GetBodyKind(int& kind) override { return body_->GetBodyKind(kind); }
  vek_long SaveToArray(vek_shared_array<char>& data) override { return body_->SaveToArray(data); }
  vek_long GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) override { return body_->GetFaces(faces); }
  vek_long CreateTessellator(shared_ptr<IVEKTopolTessellator>& tessellator) override {
    ++tessellators_;
    return body_->CreateTessellator(tessellator);
  }
  vek_long GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& edges) override { return body_->GetEdges(edges); }
  vek_long IsSolid(bool& solid) override { return body_->IsSolid(solid); }

 private:
  shared_ptr<IVEKTopolBody> body_;
  int tessellators_ = 0;
};

// The diagonal of the box around all bodies, as the body tessellator sizes a model.
double ModelSize(const std::vector<shared_ptr<IVEKTopolBody>>& bodies) { return vek::UnionBox(bodies).Diagonal(); }

// The body tessellator's first chord tolerance is this part of the model size (the fine one with --fine).
constexpr double kChordPart = 0.025 / 100;
constexpr double kFineChordPart = 0.005 / 100;
// The kernel's length precision: no finer chord tolerance can be met.
constexpr double kKernelPrecision = 1e-7;

// The smallest model size whose chord tolerance the kernel can meet.
double SmallestSize(bool fine) { return kKernelPrecision / (fine ? kFineChordPart : kChordPart); }

// A number written plainly, finite and from the smallest size up, or 0 for text that is none.
double ModelSizeOf(const std::string& text, bool fine) {
  if (!IsPlainNumber(text)) return 0.0;
  const double value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value) && value >= SmallestSize(fine) ? value : 0.0;
}

// The model size from --size, or 0 for the model's own. Returns the exit status.
int CheckOptions(const Options& options, double& size, const char*& format) {
  size = 0.0;
  if (options.sizeOption->count() > 0) {
    size = ModelSizeOf(options.size, options.fine);
    if (size == 0.0) {
      std::ostringstream smallest;
      smallest << SmallestSize(options.fine);
      return FailUsage("--size needs a number from " + smallest.str() + (options.fine ? " (with --fine)" : "") +
                       ", so that the chord tolerance is no finer than the kernel's precision, not " +
                       Quoted(options.size));
    }
  }
  format = nullptr;
  if (options.out.empty()) return kExitSuccess;
  format = MeshFormatOfPath(options.out);
  if (format == nullptr)
    return FailUsage("cannot write " + Quoted(options.out) + ": the output must end in " + MeshExtensionsText());
  return CheckOutput("--out", MeshFilesOfPath(options.out), {{"the model", options.model}});
}

// Body `index` through the body tessellator; its triangles go into `mesh` when it is given.
// The mesh takes the model's name and colour of the body where it has them.
BodyResult TessellateBody(const shared_ptr<IVEKTopolBody>& body, std::size_t index,
                          const VEK_System::ModelBodyAttributes& attributes, double size, bool fine, NamedMesh* mesh) {
  const shared_ptr<CountingBody> counted(new CountingBody(body));
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  tessellator->SetTolerance(size);
  tessellator->SetFineTessellation(fine);
  tessellator->SetNormalOptions(true, false);
  tessellator->AddBody(counted);
  CBodyTesselation collector;
  tessellator->TessellateToFaces(&collector);
  BodyResult result;
  result.faces = static_cast<int>(collector.faces.size());
  result.chordTolerance = collector.chordTolerance;
  result.tries = counted->Tessellators();
  if (mesh != nullptr) {
    mesh->name = attributes.name.empty() ? "body " + std::to_string(index) : attributes.name;
    mesh->colour = PartColour(index);
    if (attributes.hasColour)
      for (int c = 0; c < 3; ++c) mesh->colour[c] = static_cast<float>(attributes.colour[c]);
  }
  for (const FaceTriangles* face : collector.faces) {
    result.triangles += face->vertexCount / 3;
    if (mesh != nullptr && face->vertexCount >= 3)
      mesh->AppendTriangles(face->vertices, face->normals, static_cast<std::size_t>(face->vertexCount / 3));
  }
  return result;
}

// What tessellating a model gave, for the output.
struct TessellateResult {
  double size = 0.0;
  std::vector<BodyResult> bodies;
  long long triangles = 0;
  double seconds = 0.0;
  std::vector<std::string> written;  // every file written: the mesh file and those beside it
};

// Reads the model, tessellates every body and writes the mesh file when `format` is given.
// Returns the exit status.
int TessellateModel(const Options& options, const char* format, TessellateResult& result) {
  // The clock covers all the work: reading the model, sizing it, tessellating, writing the mesh.
  const auto started = std::chrono::steady_clock::now();
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  std::string error;
  // Names and colours go only into a mesh file: without one, the model is read without them, which
  // spares loading the kernel's document libraries.
  VEK_System::LoadModelOptions loading;
  loading.partial = options.partial;
  loading.partNames = format != nullptr;
  if (VEK_System::LoadModel(options.model, bodies, attributes, error, loading) != VEK_OK)
    return Fail(error.empty() ? "cannot load " + Quoted(options.model) : ModelError(error, attributes.missing));
  if (bodies.empty()) return Fail(Quoted(options.model) + " holds no bodies");
  attributes.bodies.resize(bodies.size());
  if (result.size == 0.0) result.size = ModelSize(bodies);

  std::vector<NamedMesh> meshes(format != nullptr ? bodies.size() : 0);
  {
    ProgressDisplay progress;
    progress.Stage("tessellating bodies");
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      progress.Update(static_cast<long>(100 * i / bodies.size()));
      result.bodies.push_back(TessellateBody(bodies[i], i, attributes.bodies[i], result.size, options.fine,
                                             format != nullptr ? &meshes[i] : nullptr));
      result.triangles += result.bodies.back().triangles;
    }
    progress.Finish();
  }
  // A body without triangles would be missing from the mesh as if it were not in the model.
  for (std::size_t i = 0; i < result.bodies.size(); ++i) {
    if (result.bodies[i].triangles == 0)
      return Fail(Quoted(options.model) + ": body " + std::to_string(i) + " gives no triangles");
  }
  const double metresPerUnit = attributes.metresPerUnit > 0.0 ? attributes.metresPerUnit : kDefaultMetresPerUnit;
  if (format != nullptr && !WriteMeshFile(options.out, format, meshes, metresPerUnit, result.written, error))
    return Fail(error);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return kExitSuccess;
}

void PrintJsonResult(const Options& options, const TessellateResult& result) {
  nlohmann::json out;
  out["model"] = options.model;
  out["modelSize"] = result.size;
  out["fine"] = options.fine;
  out["bodies"] = nlohmann::json::array();
  for (const BodyResult& r : result.bodies)
    out["bodies"].push_back(
        {{"faces", r.faces}, {"triangles", r.triangles}, {"chordTolerance", r.chordTolerance}, {"tries", r.tries}});
  out["triangles"] = result.triangles;
  out["seconds"] = result.seconds;
  out["output"] = options.out.empty() ? nlohmann::json() : nlohmann::json(options.out);
  out["files"] = result.written;
  PrintJson(out);
}

void PrintTextResult(const Options& options, const TessellateResult& result) {
  std::printf("%s: %zu bodies, model size %g, %s tessellation\n", options.model.c_str(), result.bodies.size(),
              result.size, options.fine ? "fine" : "normal");
  std::printf("%6s %8s %10s %16s %6s\n", "body", "faces", "triangles", "chord tolerance", "tries");
  for (std::size_t i = 0; i < result.bodies.size(); ++i) {
    const BodyResult& r = result.bodies[i];
    std::printf("%6zu %8d %10lld %16.6g %6d\n", i, r.faces, r.triangles, r.chordTolerance, r.tries);
  }
  std::printf("total: %lld triangles in %.3f s\n", result.triangles, result.seconds);
  for (const std::string& file : result.written) std::printf("written: %s\n", file.c_str());
}

int Run(const Options& options) {
  TessellateResult result;
  const char* format = nullptr;
  if (const int status = CheckOptions(options, result.size, format)) return status;
  if (const int status = TessellateModel(options, format, result)) return status;
  if (options.json) PrintJsonResult(options, result);
  else PrintTextResult(options, result);
  return kExitSuccess;
}

}  // namespace

void AddTessellateCommand(CLI::App& app) {
  const std::shared_ptr<Options> options = std::make_shared<Options>();
  CLI::App* command = AddCommand(app, "tessellate", "Tessellate every body of a STEP or BREP model",
                                 [options] { return Run(*options); });
  command->add_option("MODEL", options->model, "The model file (.step, .stp, .brep, .brp)")->required();
  command->add_flag("--fine", options->fine, "Start from a finer chord tolerance");
  options->sizeOption = command->add_option(
      "--size", options->size,
      "The model size S that the chord tolerance derives from (default: the diagonal of the model's box)");
  command->add_option("--out", options->out,
                      "Write the triangles, a mesh per body, to FILE.glb, FILE.gltf, FILE.ply, FILE.stl or FILE.obj");
  AddPartialFlag(*command, options->partial);
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
