#include "bench/bench_models.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "vek/system_helpers.h"

namespace vek_bench {

namespace {

using Point = std::array<double, 3>;
using Section = std::vector<Point>;

const double kPi = std::acos(-1.0);

// One solid of 402 faces: 400 B-spline side faces lofted through six wavy rings, two planar caps.
std::vector<shared_ptr<IVEKTopolBody>> FreeFormPart() {
  const int sections = 6;
  const int edges = 400;
  const int points = 2 * edges;
  std::vector<Section> rings(sections);
  for (int s = 0; s < sections; ++s) {
    const double z = 70.0 * s / (sections - 1);
    for (int i = 0; i < points; ++i) {
      const double a = 2 * kPi * i / points;
      const double r = 40.0 + 6.0 * std::sin(5 * a + 0.7 * s) + 3.0 * std::cos(11 * a - 0.3 * s) +
                       4.0 * std::sin(0.5 * s) + 0.8 * std::sin(37 * a + s);
      rings[s].push_back({r * std::cos(a), r * std::sin(a), z});
    }
  }
  return {VEK_System::MakeLoft(rings, edges)};
}

// A rotor of 24 twisted blades (each a solid of 8 B-spline faces and two caps) around a hub.
std::vector<shared_ptr<IVEKTopolBody>> Blades() {
  const int blades = 24;
  const int sections = 5;
  const int points = 40;
  const double hub[3] = {0, 0, -20};
  const double axis[3] = {0, 0, 1};
  std::vector<shared_ptr<IVEKTopolBody>> bodies = {VEK_System::MakeCylinder(hub, axis, 12.0, 40.0)};
  for (int b = 0; b < blades; ++b) {
    const double phi = 2 * kPi * b / blades;
    const Point d = {std::cos(phi), std::sin(phi), 0};
    const Point t = {-std::sin(phi), std::cos(phi), 0};
    std::vector<Section> airfoils(sections);
    for (int s = 0; s < sections; ++s) {
      const double rho = 11.0 + 12.0 * s;
      const double chord = 14.0 - 1.5 * s;
      const double thickness = 2.2 - 0.3 * s;
      const double twist = 0.9 - 0.15 * s;
      for (int i = 0; i < points; ++i) {
        const double theta = 2 * kPi * i / points;
        const double u = 0.5 * chord * std::cos(theta);
        const double v = thickness * std::sin(theta) * (1.0 + 0.35 * std::cos(theta)) + 0.8 * std::cos(theta) * std::cos(theta);
        const double across = u * std::cos(twist) - v * std::sin(twist);
        const double up = u * std::sin(twist) + v * std::cos(twist);
        airfoils[s].push_back({rho * d[0] + across * t[0], rho * d[1] + across * t[1], up});
      }
    }
    bodies.push_back(VEK_System::MakeLoft(airfoils, 8));
  }
  return bodies;
}

// A plate with a grid of 32 holes, and pins on it: 12 cylinders, 12 cones and 6 spheres.
std::vector<shared_ptr<IVEKTopolBody>> Simple() {
  const double down[3] = {0, 0, -1};
  const double up[3] = {0, 0, 1};
  const double plateMin[3] = {0, 0, 0};
  const double plateMax[3] = {200, 120, 10};
  const shared_ptr<IVEKTopolBody> plate = VEK_System::MakeBox(plateMin, plateMax);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  if (!plate) return bodies;
  vek_shared_array<shared_ptr<IVEKTopolBody>> holes;
  holes.resize(32);
  for (int i = 0; i < 32; ++i) {
    const double base[3] = {20.0 + 22.0 * (i % 8), 20.0 + 27.0 * (i / 8), 12};
    holes[i] = VEK_System::MakeCylinder(base, down, 4.0 + 0.1 * i, 14);
  }
  vek_long error = 0;
  vek_shared_array<shared_ptr<IVEKTopolBody>> pieces;
  if (plate->Boolean(eVEKBooleanSubtract, holes, error, pieces) != VEK_OK || error != 0 || pieces.size() != 1)
    return bodies;
  bodies.push_back(pieces[0]);
  for (int i = 0; i < 12; ++i) {
    const double base[3] = {31.0 + 15.0 * i, 8, 10};
    const double coneBase[3] = {31.0 + 15.0 * i, 112, 10};
    bodies.push_back(VEK_System::MakeCylinder(base, up, 3.0, 20.0 + i));
    bodies.push_back(VEK_System::MakeCone(coneBase, up, 4.0, 1.0 + 0.1 * i, 15.0));
  }
  for (int i = 0; i < 6; ++i) {
    const double centre[3] = {30.0 + 28.0 * i, 60, 25};
    bodies.push_back(VEK_System::MakeSphere(centre, 6.0 + i));
  }
  return bodies;
}

}  // namespace

const std::vector<BenchModel>& BuiltInModels() {
  static const std::vector<BenchModel> models = {
      {"freeform-part", "one solid of 400 B-spline faces lofted through wavy rings, and two planar caps",
       FreeFormPart},
      {"blades", "24 lofted blades of 10 faces each (8 B-spline) around a cylinder hub", Blades},
      {"simple", "a plate with 32 holes, 12 cylinders, 12 cones and 6 spheres", Simple},
  };
  return models;
}

bool ChooseModelFile(const std::string& argument, std::string& path, bool& made, std::string& error) {
  made = false;
  if (!argument.empty()) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(argument, status)) {
      error = "no model file at " + argument;
      return false;
    }
    path = argument;
    return true;
  }
  const BenchModel& model = BuiltInModels().front();
  std::vector<shared_ptr<IVEKTopolBody>> bodies = model.make();
  for (const shared_ptr<IVEKTopolBody>& body : bodies)
    if (!body) {
      error = std::string("the kernel could not make the model ") + model.name;
      return false;
    }
  path = (std::filesystem::temp_directory_path() /
          (std::string("vek-bench-") + model.name + "-" + std::to_string(::getpid()) + ".brep"))
             .string();
  if (VEK_System::SaveModel(path, bodies, error) != VEK_OK) return false;
  made = true;
  return true;
}

void RemoveMadeModel(const std::string& path, bool made) {
  std::error_code ignored;
  if (made) std::filesystem::remove(path, ignored);
}

}  // namespace vek_bench
