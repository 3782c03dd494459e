// vekgeom inspect MODEL.step|MODEL.brep [--faces] [--partial] [--json]: the bodies of a model
// file, each with its name and colour where the model has them, kind, face count, surface types,
// volume (area for a sheet) and box, and the model's unit; with --faces also each planar face
// and its rectangle where it is one; with --partial what a damaged STEP file lost.
#include <array>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bodies/body_geometry.h"
#include "frontend/model_bodies.h"
#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/face_rectangles.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vekgeom {

namespace {

struct InspectOptions {
  std::string model;
  bool faces = false;
  bool partial = false;
  bool json = false;
};

// The names serve as keys of BodySummary::surfaces and so appear in both outputs. Surface types
// without a case of their own share "other", where their counts add up.
const char* SurfaceName(vek_long type) {
  switch (type) {
    case eVEKSurfacePlane:
      return "plane";
    case eVEKSurfaceCylinder:
      return "cylinder";
    case eVEKSurfaceCone:
      return "cone";
    case eVEKSurfaceSphere:
      return "sphere";
    case eVEKSurfaceTorus:
      return "torus";
    case eVEKSurfaceFreeForm:
      return "free-form";
    case eVEKSurfaceAny:
      return "any";
    default:
      return "other";
  }
}

// Filled in two steps: Summarise sets what comes from the geometry, then RunInspect sets
// attributes, which come from the loaded file.
struct BodySummary {
  VEK_System::ModelBodyAttributes attributes;  // name and colour, where the model has them
  int kind = eVEKBodyOther;
  std::size_t faces = 0;
  std::map<std::string, int> surfaces;
  double measure = 0.0;  // volume of a solid, area of a sheet
  bool hasBox = false;
  vek::Box box;
  std::vector<PlanarFace> planarFaces;  // with --faces
};

// A null utils means that planar faces were not asked for. No query failure stops the summary: the
// field concerned keeps its default and the body is still listed.
BodySummary Summarise(const shared_ptr<IVEKTopolBody>& body, IVEKTopolUtils* utils) {
  BodySummary summary;
  body->GetBodyKind(summary.kind);
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (body->GetFaces(faces) == VEK_OK) {
    summary.faces = faces.size();
    for (const shared_ptr<IVEKTopolFace>& face : faces) {
      shared_ptr<IVEKTopolSurface> surface;
      // A face whose surface cannot be fetched is counted as "other" rather than left out, so the
      // counts in surfaces add up to faces.
      vek_long type = eVEKSurfaceOther;
      if (face->GetSurface(surface) == VEK_OK && surface) surface->GetSurfaceType(type);
      ++summary.surfaces[SurfaceName(type)];
    }
  }
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  // The fourth value is the one kept, as volume or area; when the query fails, measure stays 0.
  if (body->GetMassProperties(1.0, properties) == VEK_OK) summary.measure = properties[3];
  summary.hasBox = vek::GetKernelBox(*body, summary.box) == VEK_OK;
  if (utils != nullptr) summary.planarFaces = FindPlanarFaces(*utils, body);
  return summary;
}

// Also the key of the measure in the JSON, so a sheet has "area" where every other kind has
// "volume".
const char* MeasureName(int kind) { return kind == eVEKBodySheet ? "area" : "volume"; }

nlohmann::json PlanarFacesJson(const std::vector<PlanarFace>& faces) {
  nlohmann::json out = nlohmann::json::array();
  for (const PlanarFace& face : faces) {
    nlohmann::json entry;
    entry["face"] = face.index;
    if (face.rectangle)
      entry["rectangle"] = {{"length", face.length},
                            {"width", face.width},
                            {"direction", std::vector<double>(face.direction, face.direction + 3)}};
    else entry["rectangle"] = nullptr;
    out.push_back(entry);
  }
  return out;
}

// A colour as "#rrggbb".
std::string ColourText(const std::array<double, 3>& colour) {
  // Room for '#', six hex digits and the terminating zero, which holds for components from 0 to 1.
  // For example (1, 0.5, 0) scales to 255, 127.5 and 0, rounds to 255, 128 and 0, and gives
  // "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(colour[0] * 255)),
                static_cast<int>(std::lround(colour[1] * 255)), static_cast<int>(std::lround(colour[2] * 255)));
  return text;
}

// The file's unit, and the one the bodies' coordinates are in.
std::string UnitText(const VEK_System::ModelAttributes& attributes) {
  // An empty lengthUnit counts as no unit at all, whatever fileLengthUnit holds. With only
  // lengthUnit set it stands alone; with both, "inch" and "mm" would give "inch in the file, mm in
  // the bodies' coordinates".
  if (attributes.lengthUnit.empty()) return "none (the file gives no unit)";
  if (attributes.fileLengthUnit.empty()) return attributes.lengthUnit;
  return attributes.fileLengthUnit + " in the file, " + attributes.lengthUnit + " in the bodies' coordinates";
}

// Unknown values are written as null instead of being dropped, so a reader finds the same keys for
// each model; only planarFaces and the name of the measure vary.
void PrintBodiesJson(const std::string& model, const VEK_System::ModelAttributes& attributes,
                     const std::vector<BodySummary>& bodies, bool faces) {
  nlohmann::json out;
  out["model"] = model;
  // A default-constructed json is null. Both arms of each choice are wrapped in json because the
  // conditional operator needs one common type.
  out["unit"] = {
      {"coordinates", attributes.lengthUnit.empty() ? nlohmann::json() : nlohmann::json(attributes.lengthUnit)},
      {"metresPerUnit", attributes.metresPerUnit > 0.0 ? nlohmann::json(attributes.metresPerUnit) : nlohmann::json()},
      {"file", attributes.fileLengthUnit.empty() ? nlohmann::json() : nlohmann::json(attributes.fileLengthUnit)}};
  out["bodies"] = nlohmann::json::array();
  for (const BodySummary& body : bodies) {
    nlohmann::json entry;
    entry["name"] = body.attributes.name.empty() ? nlohmann::json() : nlohmann::json(body.attributes.name);
    entry["colour"] = body.attributes.hasColour ? nlohmann::json(ColourText(body.attributes.colour)) : nlohmann::json();
    entry["kind"] = KindName(body.kind);
    entry["faces"] = body.faces;
    entry["surfaces"] = body.surfaces;
    entry[MeasureName(body.kind)] = body.measure;
    if (body.hasBox) entry["box"] = body.box.MinMax();
    else entry["box"] = nullptr;
    // Left out altogether without --faces; with it, an empty array means that no planar face was
    // found.
    if (faces) entry["planarFaces"] = PlanarFacesJson(body.planarFaces);
    out["bodies"].push_back(entry);
  }
  // Set before the loop so that the key is there, as an empty array, when nothing was lost.
  out["missing"] = nlohmann::json::array();
  for (const VEK_System::ModelMissingPart& part : attributes.missing)
    out["missing"].push_back(
        {{"name", part.name.empty() ? nlohmann::json() : nlohmann::json(part.name)}, {"what", part.what}});
  PrintJson(out);
}

void PrintPlanarFaces(const std::vector<PlanarFace>& faces) {
  for (const PlanarFace& face : faces) {
    std::cout << "    face " << face.index << ": ";
    if (face.rectangle)
      std::cout << "rectangle " << face.length << " x " << face.width << ", long side along (" << face.direction[0]
                << ", " << face.direction[1] << ", " << face.direction[2] << ")\n";
    else std::cout << "planar, not a rectangle\n";
  }
}

void PrintText(const std::string& model, const VEK_System::ModelAttributes& attributes,
               const std::vector<BodySummary>& bodies, bool faces) {
  std::cout << model << ": " << bodies.size() << (bodies.size() == 1 ? " body" : " bodies") << ", unit "
            << UnitText(attributes) << "\n";
  // Six significant digits, so 1234567 prints as 1.23457e+06. The setting stays on std::cout and
  // so covers PrintPlanarFaces too.
  std::cout << std::setprecision(6);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const BodySummary& body = bodies[i];
    std::ostringstream surfaces;
    // Empty before the first entry, a comma after it. The map is sorted by name, so the text reads
    // like "cylinder 2, plane 6".
    const char* separator = "";
    for (const auto& entry : body.surfaces) {
      surfaces << separator << entry.first << " " << entry.second;
      separator = ", ";
    }
    std::cout << "  body " << i;
    if (!body.attributes.name.empty()) std::cout << " '" << body.attributes.name << "'";
    if (body.attributes.hasColour) std::cout << " " << ColourText(body.attributes.colour);
    std::cout << ": " << KindName(body.kind) << ", " << body.faces << (body.faces == 1 ? " face" : " faces") << " ("
              << surfaces.str() << "), " << MeasureName(body.kind) << " " << body.measure;
    if (body.hasBox)
      std::cout << ", box (" << body.box.min[0] << ", " << body.box.min[1] << ", " << body.box.min[2] << ") - ("
                << body.box.max[0] << ", " << body.box.max[1] << ", " << body.box.max[2] << ")";
    std::cout << "\n";
    if (faces) PrintPlanarFaces(body.planarFaces);
  }
  for (const VEK_System::ModelMissingPart& part : attributes.missing)
    std::cout << "  missing " << (part.name.empty() ? std::string("a part") : "part '" + part.name + "'") << ": "
              << part.what << "\n";
}

int RunInspect(const InspectOptions& options) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  std::string error;
  VEK_System::LoadModelOptions loading;
  loading.partial = options.partial;
  // The missing parts go into the message along with the error, so that what LoadModel recorded
  // before it failed is not lost.
  if (VEK_System::LoadModel(options.model, bodies, attributes, error, loading) != VEK_OK)
    return Fail(ModelError(error, attributes.missing));
  // Made once and shared by all bodies; without --faces it stays null, which tells Summarise to
  // skip the planar faces.
  const shared_ptr<IVEKTopolUtils> utils =
      options.faces ? VEK_Geometry::CreateTopolUtils() : shared_ptr<IVEKTopolUtils>();
  std::vector<BodySummary> summaries;
  summaries.reserve(bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    summaries.push_back(Summarise(bodies[i], utils.get()));
    // bodies and attributes.bodies run in parallel: entry i of both describes the same body, so
    // neither may be reordered or filtered alone.
    summaries.back().attributes = attributes.bodies[i];
  }
  if (options.json) PrintBodiesJson(options.model, attributes, summaries, options.faces);
  else PrintText(options.model, attributes, summaries, options.faces);
  return 0;
}

}  // namespace

void AddInspectCommand(CLI::App& app) {
  // The callback's copy of this pointer keeps the options alive after this function returns.
  // Parsing and the command itself happen later, and CLI11 holds only references to the fields.
  auto options = std::make_shared<InspectOptions>();
  CLI::App* command =
      AddCommand(app, "inspect",
                 "List the bodies of a STEP or BREP model: name, colour, kind, faces, surface types, volume and box",
                 [options] { return RunInspect(*options); });
  command->add_option("model", options->model, "The model file (.step, .stp, .brep, .brp)")->required();
  command->add_flag("--faces", options->faces, "Also list each planar face and its rectangle where it is one");
  AddPartialFlag(*command, options->partial);
  command->add_flag("--json", options->json, "Print JSON instead of text");
}

}  // namespace vekgeom
