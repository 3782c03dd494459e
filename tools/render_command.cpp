// vekgeom render MODEL|DB --out VIEW.png: a shaded picture of a model's bodies (with their edges)
// or of a database's records, drawn off screen.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bodies/body_geometry.h"
#include "frontend/model_bodies.h"
#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "tools/file_extension.h"
#include "tools/index_list.h"
#include "tools/offscreen_view.h"
#include "tools/output_files.h"
#include "tools/output_modules.h"
#include "tools/part_colours.h"
#include "tools/record_meshes.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

// The values given here are the defaults that the help text shows. The parser fills the object
// through references, and RunRender reads it afterwards.
struct RenderOptions {
  std::string input;
  std::string out;
  std::string size = "1200x800";
  std::string view = "iso";
  std::string records;
  CLI::Option* recordsOption = nullptr;  // given, even empty (an error), or not
  bool legend = false;
  bool partial = false;
  bool json = false;
};

// Decides by the extension alone which reader gets the input; a path with any other ending is
// opened as a database.
bool IsModelFile(const std::string& path) {
  const std::string extension = LowerExtension(path);
  return extension == "step" || extension == "stp" || extension == "brep" || extension == "brp";
}

// "WIDTHxHEIGHT" with both sides from 1 to the largest picture side.
bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  // At most 11 characters leave at most 9 digits for one side, beside the x and a single digit for
  // the other. That fits an int, so std::stoi below cannot overflow and throw.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || text.size() > 11) return false;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  // Refuses signs, spaces and a second x: in 10x20x30 the height part is 20x30 and fails. The
  // parameter is unsigned because std::isdigit is undefined for negative char values.
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  if (!digits(w) || !digits(h)) return false;
  width = std::stoi(w);
  height = std::stoi(h);
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// What a picture shows: meshes, and outline segments (6 floats each) drawn over them.
struct Scene {
  std::vector<NamedMesh> meshes;
  std::vector<float> outlines;
};

// The chosen bodies of a model (all when none is chosen), tessellated: a mesh and the edge
// outlines of each. Returns the exit status, 0 when read.
int ReadModelScene(const std::string& path, bool partial, std::vector<std::size_t> chosen, Scene& scene) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  std::string error;
  VEK_System::LoadModelOptions loading;
  loading.partial = partial;
  if (VEK_System::LoadModel(path, bodies, attributes, error, loading) != VEK_OK)
    return Fail(error.empty() ? "cannot load " + Quoted(path) : ModelError(error, attributes.missing));
  if (bodies.empty()) return Fail(Quoted(path) + " holds no bodies");
  // The number of bodies is known only after loading, so the range of the indices is checked here
  // and not with the other options.
  if (!IndicesBelow(chosen, bodies.size(), "body", error)) return FailUsage("--records: " + error);
  if (chosen.empty())
    for (std::size_t i = 0; i < bodies.size(); ++i) chosen.push_back(i);
  // Bodies are handled in the model's order, whatever order the indices were given in.
  std::sort(chosen.begin(), chosen.end());

  // Every body is tessellated for the size of the whole model, as a viewer of the model would.
  const double modelSize = vek::UnionBox(bodies).Diagonal();
  const std::unique_ptr<ProgressDisplay> progress = TerminalProgress();
  if (progress) progress->Stage("tessellating bodies");
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    // The loop runs only when `chosen` holds something, so the division is by at least 1. With 4
    // bodies the bar shows 0, 25, 50 and 75.
    if (progress) progress->Update(static_cast<long>(100 * n / chosen.size()));
    const std::size_t index = chosen[n];
    // Each body gets its own tessellator and data object, so the buffers read below hold this body
    // alone and can go into a mesh of its own.
    shared_ptr<IVEKBodyTesselator> tessellator;
    VEKTesselatorUtils::GetBodyTesselator(tessellator);
    const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
    data->SetTessellationMode(eVEKTessellationTrianglesAndNormals);
    data->SetFaceMode(eVEKFaceModeBodyBuffers);
    data->SetFacetNormals(0);
    data->SetOutlineMode(kVEKOutlineModeEdges);
    tessellator->SetTolerance(modelSize);
    tessellator->SetNormalOptions(true, false);
    tessellator->AddBody(bodies[index]);
    if (tessellator->TessellateToData(data) != VEK_OK) return Fail("cannot tessellate body " + std::to_string(index));
    // The model's names and colours where it has them.
    NamedMesh mesh;
    const VEK_System::ModelBodyAttributes& body = attributes.bodies[index];
    mesh.name = body.name.empty() ? "body " + std::to_string(index) : body.name;
    // The colour follows the body's index in the model, not its place among the chosen ones, so
    // body 2 has the same fallback colour whether it is drawn alone or with the rest.
    mesh.colour = PartColour(index);
    if (body.hasColour)
      for (int c = 0; c < 3; ++c) mesh.colour[c] = static_cast<float>(body.colour[c]);
    // Three vertices make a triangle, so 36 vertices append 12. A body with fewer than three still
    // gets its mesh, an empty one, and so stays in the list of parts.
    const int vertices = data->GetVertexCount();
    if (vertices >= 3 && data->GetVertices() != nullptr)
      mesh.AppendTriangles(data->GetVertices(), data->GetNormals(), static_cast<std::size_t>(vertices / 3));
    scene.meshes.push_back(std::move(mesh));
    // A segment is two end points of three floats each, so 10 segments copy 60 floats.
    const vek_long segments = data->GetOutlineCount();
    if (segments > 0 && data->GetOutlines() != nullptr)
      scene.outlines.insert(scene.outlines.end(), data->GetOutlines(),
                            data->GetOutlines() + 6 * static_cast<std::size_t>(segments));
  }
  return kExitSuccess;
}

// The chosen records of a database (all when none is chosen). Returns the exit status, 0 when read.
int ReadDatabaseScene(const std::string& path, const std::vector<std::size_t>& chosen, Scene& scene) {
  shared_ptr<IVEKGeometryDatabase> db;
  std::string error;
  if (!OpenDatabase(path, db, error)) return Fail(error);
  vek_long count = 0;
  db->GetGeometryCount(count);
  // Checked before the records are walked, because ReadRecordMeshes passes over an index beyond
  // the last record without an error.
  if (!IndicesBelow(chosen, static_cast<std::size_t>(count), "record", error)) return FailUsage("--records: " + error);
  const std::unique_ptr<ProgressDisplay> progress = TerminalProgress();
  // The false leaves out the overlap pieces, so there is one mesh for each record, and the closing
  // line can give the number of meshes as the number of records.
  if (!ReadRecordMeshes(*db, chosen, false, progress.get(), scene.meshes, &scene.outlines, error))
    return Fail(DatabaseReadError(path, error, *db));
  return kExitSuccess;
}

// Checks the size, the view, the output's ending and the form of the index list before it reads
// the input, so that a mistyped option costs no loading. It then fills the scene from a model or a
// database, has the renderer module draw it into `files`, commits the file and reports last.
int RunRender(const RenderOptions& options) {
  int width = 0, height = 0;
  if (!ParseSize(options.size, width, height)) {
    return FailUsage("--size must be WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxPictureSide) + ", not " +
                     Quoted(options.size));
  }
  ViewDirection view = ViewDirection::kIso;
  if (!ParseViewDirection(options.view, view)) {
    return FailUsage("--view must be iso, top, front or side, not " + Quoted(options.view));
  }
  if (LowerExtension(options.out) != "png") {
    return FailUsage("cannot write " + Quoted(options.out) + ": the output must end in .png");
  }
  std::string error;
  std::vector<std::size_t> chosen;
  // The option's count tells an empty list from an absent one. An empty list goes to the parser,
  // while an absent one leaves `chosen` empty, which selects everything.
  if (options.recordsOption->count() > 0 && !ParseIndexList(options.records, chosen, error))
    return FailUsage("--records " + error);
  if (const int status = CheckOutput("--out", {options.out}, {{"the input", options.input}})) return status;
  const bool model = IsModelFile(options.input);
  Scene scene;
  // Both readers return an exit status, and any status but 0 ends the command here.
  if (const int status = model ? ReadModelScene(options.input, options.partial, chosen, scene)
                               : ReadDatabaseScene(options.input, chosen, scene))
    return status;
  const std::vector<NamedMesh>& meshes = scene.meshes;
  const std::vector<float>& outlines = scene.outlines;
  // The entry is looked up by name at run time, so the compiler cannot check this cast. The
  // renderer module's static assertion ties its function to the same RenderPngEntry type.
  const auto render = reinterpret_cast<RenderPngEntry>(
      LoadModuleEntry("the renderer", VEKGEOM_RENDERER_MODULE, VEKGEOM_RENDER_PNG_SYMBOL, error));
  LegendBox legend;
  OutputFiles files;
  // A null entry must be tested first, since it cannot be called. Both failures share the message
  // below, with the cause in `error`.
  if (render == nullptr || !render(meshes, outlines, static_cast<int>(view), width, height, options.legend, files,
                                   options.out, legend, error)) {
    return Fail("cannot render " + Quoted(options.input) + " into " + Quoted(options.out) + ": " + error);
  }
  // The renderer returns true even when it could not start the file, so this is where a failure to
  // write comes out. Nothing is reported as drawn before it succeeds.
  if (!files.Commit()) return Fail(files.Error());

  std::size_t triangles = 0;
  for (const NamedMesh& mesh : meshes) triangles += mesh.TriangleCount();
  if (options.json) {
    nlohmann::ordered_json out;
    out["input"] = options.input;
    out["output"] = options.out;
    out["width"] = width;
    out["height"] = height;
    out["view"] = options.view;
    out["parts"] = nlohmann::ordered_json::array();
    for (const NamedMesh& mesh : meshes) {
      const std::array<float, 3>& c = mesh.colour;
      // Colour channels are floats, with 1 as full strength, and are written as whole numbers up
      // to 255: 0.5 gives 127.5, which rounds to 128.
      out["parts"].push_back({{"name", mesh.name},
                              {"triangles", mesh.TriangleCount()},
                              {"colour", {std::lround(c[0] * 255), std::lround(c[1] * 255), std::lround(c[2] * 255)}}});
    }
    out["triangles"] = triangles;
    out["outlineSegments"] = outlines.size() / 6;
    // The box is written only when a legend was asked for, so a reader of the JSON must allow for
    // the key being absent.
    if (options.legend)
      out["legend"] = {{"x", legend.x}, {"y", legend.y}, {"width", legend.width}, {"height", legend.height}};
    PrintJson(out);
    return 0;
  }
  std::cout << options.out << ": " << width << "x" << height << ", " << options.view << " view of " << meshes.size()
            << (model ? " bodies" : " records") << ", " << triangles << " triangles";
  std::cout << ", " << outlines.size() / 6 << " edge segments";
  std::cout << "\n";
  return 0;
}

}  // namespace

// The parser writes into the options after this function has returned. The callback therefore
// holds a shared pointer to them, which keeps them alive until RunRender has used them.
void AddRenderCommand(CLI::App& app) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = AddCommand(
      app, "render", "Draw a picture (PNG) of a model's bodies or of a database's records, one colour each, off screen",
      [options] { return RunRender(*options); });
  command->add_option("INPUT", options->input, "A model (.step, .stp, .brep, .brp) or a database file")->required();
  command->add_option("--out", options->out, "The picture, VIEW.png")->required();
  command->add_option("--size", options->size, "WIDTHxHEIGHT in pixels")->capture_default_str();
  command->add_option("--view", options->view, "iso, top, front or side (z up)")->capture_default_str();
  // RunRender reads this pointer without a null check, so it must be set whenever the command is
  // registered.
  options->recordsOption = command->add_option("--records", options->records,
                                               "Only these records (a model's bodies), e.g. 0,2 (default: all)");
  command->add_flag("--legend", options->legend, "Draw each part's colour and name at the right side");
  AddPartialFlag(*command, options->partial);
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
