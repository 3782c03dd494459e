// vekgeom render MODEL|DB --out VIEW.png: a shaded picture of a model's bodies (with their edges)
// or of a database's records, drawn off screen.

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tessellation/box_helpers.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_extension.h"
#include "tools/offscreen_view.h"
#include "tools/output_files.h"
#include "tools/output_modules.h"
#include "tools/part_colours.h"
#include "tools/record_meshes.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

struct RenderOptions {
  std::string input;
  std::string out;
  std::string size = "1200x800";
  std::string view = "iso";
  std::string records;
  CLI::Option* recordsOption = nullptr;  // given, even empty (an error), or not
  bool json = false;
};

bool IsModelFile(const std::string& path) {
  const std::string extension = LowerExtension(path);
  return extension == "step" || extension == "stp" || extension == "brep" || extension == "brp";
}

// "WIDTHxHEIGHT" with both sides from 1 to the largest picture side.
bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || text.size() > 11) return false;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  if (!digits(w) || !digits(h)) return false;
  width = std::stoi(w);
  height = std::stoi(h);
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The chosen bodies of a model, tessellated: a mesh and the edge outlines of each.
bool ReadModelMeshes(const RenderOptions& options, std::vector<NamedMesh>& meshes, std::vector<float>& outlines,
                     std::string& error) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  if (VEK_System::LoadModel(options.input, bodies, error) != 0) {
    if (error.empty()) error = "cannot load " + Quoted(options.input);
    return false;
  }
  bodies.erase(std::remove(bodies.begin(), bodies.end(), shared_ptr<IVEKTopolBody>()), bodies.end());
  if (bodies.empty()) {
    error = Quoted(options.input) + " holds no bodies";
    return false;
  }
  std::vector<std::size_t> chosen;
  if (options.recordsOption->count() > 0 && !ParseIndexList(options.records, bodies.size(), "body", chosen, error)) {
    error = "--records: " + error;
    return false;
  }
  if (chosen.empty())
    for (std::size_t i = 0; i < bodies.size(); ++i) chosen.push_back(i);
  std::sort(chosen.begin(), chosen.end());

  // Every body is tessellated for the size of the whole model, as a viewer of the model would.
  double box[6];
  vek::UnionBox(bodies, box);
  const double modelSize = vek::BoxDiagonal(box);
  const std::unique_ptr<ProgressDisplay> progress = TerminalProgress();
  if (progress) progress->Stage("tessellating bodies");
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    if (progress) progress->Update(static_cast<long>(100 * n / chosen.size()));
    const std::size_t index = chosen[n];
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
    if (tessellator->TessellateToData(data) != VEK_OK) {
      error = "cannot tessellate body " + std::to_string(index);
      return false;
    }
    NamedMesh mesh;
    mesh.name = "body " + std::to_string(index);
    mesh.colour = PartColour(index);
    const int vertices = data->GetVertexCount();
    if (vertices >= 3 && data->GetVertices() != nullptr)
      mesh.AppendTriangles(data->GetVertices(), data->GetNormals(), static_cast<std::size_t>(vertices / 3));
    meshes.push_back(std::move(mesh));
    const vek_long segments = data->GetOutlineCount();
    if (segments > 0 && data->GetOutlines() != nullptr)
      outlines.insert(outlines.end(), data->GetOutlines(),
                      data->GetOutlines() + 6 * static_cast<std::size_t>(segments));
  }
  return true;
}

bool ReadDatabaseMeshes(const RenderOptions& options, std::vector<NamedMesh>& meshes, std::string& error) {
  shared_ptr<IVEKGeometryDatabase> db;
  if (!OpenDatabase(options.input, db, error)) return false;
  vek_long count = 0;
  db->GetGeometryCount(count);
  std::vector<std::size_t> chosen;
  if (options.recordsOption->count() > 0 &&
      !ParseIndexList(options.records, static_cast<std::size_t>(count), "record", chosen, error)) {
    error = "--records: " + error;
    return false;
  }
  const std::unique_ptr<ProgressDisplay> progress = TerminalProgress();
  if (!ReadRecordMeshes(*db, chosen, false, progress.get(), meshes, error)) {
    error = Quoted(options.input) + ": " + error;
    return false;
  }
  return true;
}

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
  if (const int status = CheckOutput("--out", {options.out}, {{"the input", options.input}})) return status;
  const bool model = IsModelFile(options.input);
  std::vector<NamedMesh> meshes;
  std::vector<float> outlines;
  std::string error;
  const bool read =
      model ? ReadModelMeshes(options, meshes, outlines, error) : ReadDatabaseMeshes(options, meshes, error);
  if (!read) return Fail(error);
  const auto render = reinterpret_cast<RenderPngEntry>(
      LoadModuleEntry("the renderer", VEKGEOM_RENDERER_MODULE, VEKGEOM_RENDER_PNG_SYMBOL, error));
  if (render == nullptr || !render(meshes, outlines, static_cast<int>(view), width, height, options.out, error)) {
    return Fail("cannot render " + Quoted(options.input) + " into " + Quoted(options.out) + ": " + error);
  }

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
      out["parts"].push_back({{"name", mesh.name},
                              {"triangles", mesh.TriangleCount()},
                              {"colour", {int(c[0] * 255 + 0.5f), int(c[1] * 255 + 0.5f), int(c[2] * 255 + 0.5f)}}});
    }
    out["triangles"] = triangles;
    out["outlineSegments"] = outlines.size() / 6;
    PrintJson(out);
    return 0;
  }
  std::cout << options.out << ": " << width << "x" << height << ", " << options.view << " view of " << meshes.size()
            << (model ? " bodies" : " records") << ", " << triangles << " triangles";
  if (model) std::cout << ", " << outlines.size() / 6 << " edge segments";
  std::cout << "\n";
  return 0;
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = AddCommand(
      app, "render", "Draw a picture (PNG) of a model's bodies or of a database's records, one colour each, off screen",
      [options] { return RunRender(*options); });
  command->add_option("INPUT", options->input, "A model (.step, .stp, .brep, .brp) or a database file")->required();
  command->add_option("--out", options->out, "The picture, VIEW.png")->required();
  command->add_option("--size", options->size, "WIDTHxHEIGHT in pixels")->capture_default_str();
  command->add_option("--view", options->view, "iso, top, front or side (z up)")->capture_default_str();
  options->recordsOption = command->add_option("--records", options->records,
                                               "Only these records (a model's bodies), e.g. 0,2 (default: all)");
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
