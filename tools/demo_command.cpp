// vekgeom demo: a sample model made in code goes through the whole library:
// bodies, face tessellation, a database filled and saved, reopened and checked.
#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/triangle_axes.h"
#include "object_model/platform_files.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

struct DemoOptions {
  std::string out;
  bool json = false;
};

struct SampleBody {
  std::string name;
  shared_ptr<IVEKTopolBody> kernel;
  shared_ptr<IVEKBody> body;
};

// One tessellated face of the sample.
struct DemoFace {
  std::size_t body = 0;
  shared_ptr<IVEKTopolFace> face;
  std::vector<float> positions;
  std::vector<float> normals;
  double box[6] = {0, 0, 0, 0, 0, 0};
  vek_long number = 0;
};

class Stopwatch {
 public:
  double Lap() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return seconds;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

template <class T>
vek_shared_array<T> ToArray(const std::vector<T>& values) {
  vek_shared_array<T> out;
  out.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return out;
}

// A plate with a hole (a Boolean), a boss, a sphere and a cone.
std::vector<SampleBody> MakeSampleModel() {
  const double z[3] = {0, 0, 1};
  const double plateMin[3] = {0, 0, 0};
  const double plateMax[3] = {120, 80, 12};
  const double holeBase[3] = {40, 40, -1};
  const double bossBase[3] = {90, 40, 0};
  const double sphereCentre[3] = {30, 125, 25};
  const double coneBase[3] = {90, 125, 0};

  std::vector<SampleBody> model;
  const shared_ptr<IVEKTopolBody> plate = VEK_System::MakeBox(plateMin, plateMax);
  const shared_ptr<IVEKTopolBody> hole = VEK_System::MakeCylinder(holeBase, z, 15, 14);
  if (!plate || !hole) return model;
  vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
  tools.resize(1);
  tools[0] = hole;
  vek_long error = 0;
  vek_shared_array<shared_ptr<IVEKTopolBody>> drilled;
  if (plate->Boolean(eVEKBooleanSubtract, tools, error, drilled) != VEK_OK || error != 0 || drilled.size() != 1)
    return model;
  model.push_back({"plate with hole", drilled[0], shared_ptr<IVEKBody>()});
  model.push_back({"boss", VEK_System::MakeCylinder(bossBase, z, 12, 32), shared_ptr<IVEKBody>()});
  model.push_back({"sphere", VEK_System::MakeSphere(sphereCentre, 25), shared_ptr<IVEKBody>()});
  model.push_back({"cone", VEK_System::MakeCone(coneBase, z, 20, 5, 40), shared_ptr<IVEKBody>()});
  for (SampleBody& sample : model) sample.body = VEK_Geometry::Instance(sample.kernel, guid_utils::CreateUUID());
  return model;
}

bool BoxesTouch(const double a[6], const double b[6], double gap) {
  for (int i = 0; i < 3; ++i)
    if (a[i] > b[i + 3] + gap || b[i] > a[i + 3] + gap) return false;
  return true;
}

int RunDemo(const DemoOptions& options) {
  Stopwatch watch;
  nlohmann::ordered_json timings;

  const std::vector<SampleBody> model = MakeSampleModel();
  if (model.size() != 4 || !model[1].body || !model[2].body || !model[3].body) {
    return Fail("the kernel could not build the sample model");
  }
  double box[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < model.size(); ++i) {
    double b[6];
    model[i].kernel->GetBox(b);
    for (int k = 0; k < 3; ++k) {
      box[k] = i == 0 ? b[k] : std::min(box[k], b[k]);
      box[k + 3] = i == 0 ? b[k + 3] : std::max(box[k + 3], b[k + 3]);
    }
  }
  const double modelSize = std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                                     (box[5] - box[2]) * (box[5] - box[2]));
  timings["build model"] = watch.Lap();

  // Each body tessellated face by face.
  std::vector<DemoFace> faces;
  std::vector<double> tolerances(model.size(), 0.0);
  std::vector<int> faceCounts(model.size(), 0);
  for (std::size_t b = 0; b < model.size(); ++b) {
    shared_ptr<IVEKBodyTesselator> tessellator;
    if (VEKTesselatorUtils::GetBodyTesselator(tessellator) != VEK_OK || !tessellator) {
      return Fail("no body tessellator");
    }
    tessellator->AddBody(model[b].kernel);
    tessellator->SetTolerance(modelSize);
    tessellator->SetNormalOptions(true, false);
    int faceCount = 0;
    if (tessellator->TessellateFaces(model[b].kernel, faceCount, tolerances[b]) != VEK_OK) {
      return Fail("tessellating " + model[b].name + " failed");
    }
    faceCounts[b] = faceCount;
    for (int f = 1; f <= faceCount; ++f) {
      vek_shared_array<float> vertices;
      vek_shared_array<float> normals;
      DemoFace face;
      face.body = b;
      if (tessellator->GetFaceTriangles(model[b].kernel, f, vertices, normals, face.face) != VEK_OK || !face.face)
        continue;
      face.positions.assign(vertices.begin(), vertices.end());
      face.normals.assign(normals.begin(), normals.end());
      face.face->GetBox(face.box);
      faces.push_back(face);
    }
  }
  timings["tessellate"] = watch.Lap();

  // The database, filled through the converter: one geometry record per body.
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  shared_ptr<IVEKGeometryDatabaseConverter> converter;
  shared_ptr<IVEKFacesKeyGenerator> keys;
  boost::any target = &converter;
  db->GetInterface(target);
  target = &keys;
  db->GetInterface(target);
  std::vector<shared_ptr<IVEKBody>> bodies;
  std::vector<vek_shared_array<GUID>> groups;
  for (const SampleBody& sample : model) {
    bodies.push_back(sample.body);
    GUID id;
    sample.body->GetGUID(id);
    groups.push_back(ToArray(std::vector<GUID>{id}));
  }
  converter->Reset();
  converter->SetPrimaryBodies(ToArray(bodies));
  converter->SetBox(box);
  converter->SetBodyGroups(ToArray(groups));
  for (std::size_t i = 0; i < faces.size(); ++i) faces[i].number = static_cast<vek_long>(i);
  std::size_t triangles = 0;
  for (std::size_t b = 0; b < model.size(); ++b) {
    std::vector<vek_long> numbers;
    for (const DemoFace& face : faces)
      if (face.body == b) numbers.push_back(face.number);
    const vek_long first = numbers.empty() ? static_cast<vek_long>(faces.size()) : numbers.front();
    converter->AddGeometry(groups[b], ToArray(std::vector<shared_ptr<IVEKBody>>{bodies[b]}),
                           ToArray(std::vector<shared_ptr<IVEKBody>>{bodies[b]}), 0, guid_utils::CreateUUID(),
                           tolerances[b], first, ToArray(numbers));
  }
  for (const DemoFace& face : faces) {
    const std::size_t n = face.positions.size() / 9;
    triangles += n;
    std::vector<float> block(24 * n);
    std::copy(face.positions.begin(), face.positions.begin() + 9 * n, block.begin());
    std::copy(face.normals.begin(), face.normals.begin() + std::min(face.normals.size(), 9 * n), block.begin() + 9 * n);
    vek::ComputeTriangleAxes(face.positions.data(), n, block.data() + 18 * n);
    GUID id;
    bodies[face.body]->GetGUID(id);
    vek_long key = -1;
    keys->GetFaceKey(id, face.face, key);
    // Linked: the faces of the same body next to this one.
    std::vector<vek_long> linked;
    for (const DemoFace& other : faces)
      if (other.body == face.body && other.number != face.number && BoxesTouch(face.box, other.box, 1e-6 * modelSize))
        linked.push_back(other.number);
    converter->AddFace(bodies[face.body], face.face, key, face.number, static_cast<vek_long>(n),
                       static_cast<vek_long>(face.body), ToArray(block), ToArray(linked));
  }
  timings["fill database"] = watch.Lap();

  // The name as given, bytes and all.
  const std::string shownPath =
      options.out.empty() ? VEKWideToUtf8(vek::platform::TempDirectory()) + "vekgeom-demo.vekdb" : options.out;
  const std::wstring path = WidePath(shownPath);
  const vek_long saved = db->SaveToFile(path.c_str());
  if (saved != VEK_OK) {
    return Fail(ResultError("cannot save " + Quoted(shownPath), saved,
                            saved == VEK_NOT_AVAILABLE ? "its folder is missing or cannot be written" : nullptr));
  }
  timings["save"] = watch.Lap();

  const shared_ptr<IVEKGeometryDatabase> reopened = VEK_Geometry::Instance();
  bool done = false;
  const vek_long opened = reopened->OpenDatabaseFile(path.c_str(), done);
  if (opened != VEK_OK || !done) return Fail(ResultError("cannot reopen " + Quoted(shownPath), opened));
  timings["open"] = watch.Lap();

  // Every face's triangles and key as they come back from the file.
  std::size_t mismatches = 0;
  for (const DemoFace& face : faces) {
    vek_shared_array<float> positions, normals, firstAxes, secondAxes;
    vek_long count = 0;
    vek_long key = -2, keyBack = -3;
    db->GetFaceKeyOfNumber(face.number, key);
    reopened->GetFaceKeyOfNumber(face.number, keyBack);
    const bool same = reopened->GetFaceTessellation(face.number, positions, normals, firstAxes, secondAxes, count) ==
                          VEK_OK &&
                      static_cast<std::size_t>(count) * 9 == face.positions.size() && key == keyBack &&
                      std::equal(face.positions.begin(), face.positions.end(), positions.begin()) &&
                      std::equal(face.normals.begin(), face.normals.end(), normals.begin());
    if (!same) ++mismatches;
  }
  vek_long geometries = 0;
  reopened->GetGeometryCount(geometries);
  timings["verify"] = watch.Lap();

  std::ifstream sizeProbe(shownPath, std::ios::binary | std::ios::ate);
  const long long fileSize = static_cast<long long>(sizeProbe.tellg());

  if (options.json) {
    nlohmann::ordered_json out;
    out["bodies"] = nlohmann::ordered_json::array();
    for (std::size_t b = 0; b < model.size(); ++b)
      out["bodies"].push_back({{"name", model[b].name}, {"faces", faceCounts[b]}, {"chordTolerance", tolerances[b]}});
    out["faces"] = faces.size();
    out["triangles"] = triangles;
    out["geometries"] = geometries;
    out["file"] = shownPath;
    out["fileBytes"] = fileSize;
    out["facesThatDiffer"] = mismatches;
    out["seconds"] = timings;
    PrintJson(out);
  } else {
    std::cout << "vekgeom demo: a sample model through bodies, tessellation and the geometry database\n\n";
    for (std::size_t b = 0; b < model.size(); ++b)
      std::cout << "  body " << b << "  " << std::left << std::setw(16) << model[b].name << faceCounts[b]
                << " faces, chord tolerance " << tolerances[b] << "\n";
    std::cout << "\n  " << faces.size() << " faces, " << triangles << " triangles in " << geometries
              << " geometry records\n";
    std::cout << "  database file " << shownPath << " (" << fileSize << " bytes)\n";
    std::cout << "  reopened: " << (mismatches == 0 ? "every face's triangles and key read back unchanged"
                                                   : std::to_string(mismatches) + " faces differ")
              << "\n\n  seconds:";
    for (const auto& item : timings.items())
      std::cout << "  " << item.key() << " " << std::fixed << std::setprecision(4) << item.value().get<double>();
    std::cout << "\n";
  }
  if (mismatches != 0) return Fail(std::to_string(mismatches) + " faces read back differently");
  return kExitSuccess;
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
  auto options = std::make_shared<DemoOptions>();
  CLI::App* command =
      AddCommand(app, "demo", "Run a sample model through tessellation and the geometry database (the main job)",
                 [options] { return RunDemo(*options); });
  command->add_option("--out", options->out, "Where to write the database file (default: the temporary folder)");
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
