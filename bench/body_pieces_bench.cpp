// GetBodyPieces for every primary body at every geometry record of an enumerated database: the
// first pass (computing and caching) against the same kernel Booleans run directly, and a second
// pass over the same calls (answered from the cache) against the first, side by side in one run.
//
//   body_pieces_bench [MODEL.step|MODEL.brep [REPETITIONS]]
//
// Without a model, a plate with bosses and through-holes made in code is enumerated in two
// records (plate and bosses, then the holes). A model file is enumerated as vekgeom enumerate does
// by default: one kind-0 group of every solid, in the model's box enlarged by a tenth of its
// diagonal. Every repetition starts from empty caches and unprepared collections; the Booleans that
// its first pass runs are recorded and then replayed on the same kernel bodies.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bodies/body_geometry.h"
#include "bodies/kernel_boolean.h"
#include "database/database_door.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

using vek_bench::Median;
using vek_bench::Seconds;

namespace {

struct Model {
  std::string name;
  std::vector<shared_ptr<IVEKBody>> bodies;
  std::vector<std::vector<std::size_t>> groups;  // body indices
  std::vector<vek_long> kinds;
  double domain[6] = {0, 0, 0, 0, 0, 0};
};

// The Booleans of one pass, as the module handed them to the kernel.
struct RecordedBoolean {
  shared_ptr<IVEKTopolBody> target;
  vek_long operation;
  vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
};

shared_ptr<IVEKBody> Wrap(const shared_ptr<IVEKTopolBody>& kernelBody) {
  return VEK_Geometry::Instance(kernelBody, guid_utils::CreateUUID());
}

// A 200 x 120 x 10 plate, a grid of 5 x 3 bosses standing on it and sunk into it, and 4 holes
// through it. Plate and bosses make record 0, the holes record 1.
Model MadeInCode() {
  Model model;
  model.name = "plate with 15 bosses and 4 holes, made in code";
  const double plateMin[3] = {0, 0, 0}, plateMax[3] = {200, 120, 10};
  model.bodies.push_back(Wrap(VEK_System::MakeBox(plateMin, plateMax)));
  std::vector<std::size_t> first = {0};
  const double up[3] = {0, 0, 1};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) {
      const double base[3] = {20.0 + 40.0 * i, 20.0 + 40.0 * j, 5.0};
      first.push_back(model.bodies.size());
      model.bodies.push_back(Wrap(VEK_System::MakeCylinder(base, up, 8.0, 20.0)));
    }
  std::vector<std::size_t> second;
  for (int i = 0; i < 4; ++i) {
    const double base[3] = {40.0 + 40.0 * i, 40.0, -5.0};
    second.push_back(model.bodies.size());
    model.bodies.push_back(Wrap(VEK_System::MakeCylinder(base, up, 5.0, 20.0)));
  }
  model.groups = {first, second};
  model.kinds = {0, 1};
  const double domain[6] = {-20, -20, -20, 220, 140, 50};
  std::copy(domain, domain + 6, model.domain);
  return model;
}

bool FromFile(const std::string& path, Model& model) {
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  std::string error;
  if (VEK_System::LoadModel(path, kernelBodies, error) != VEK_OK) {
    std::fprintf(stderr, "body_pieces_bench: %s\n", error.c_str());
    return false;
  }
  model.name = path;
  std::vector<std::size_t> solids;
  for (std::size_t i = 0; i < kernelBodies.size(); ++i) {
    model.bodies.push_back(Wrap(kernelBodies[i]));
    int kind = eVEKBodyOther;
    kernelBodies[i]->GetBodyKind(kind);
    if (kind == eVEKBodySolid) solids.push_back(i);
  }
  if (solids.empty()) {
    std::fprintf(stderr, "body_pieces_bench: %s has no solid\n", path.c_str());
    return false;
  }
  model.groups = {solids};
  model.kinds = {0};
  const vek::Box box = vek::UnionBox(kernelBodies);
  box.Enlarged(0.1 * box.Diagonal()).ToMinMax(model.domain);
  return true;
}

bool Enumerate(const Model& model, IVEKGeometryDatabase& db) {
  EnumerationInput input;
  input.primaryBodies.assign(model.bodies.begin(), model.bodies.end());
  std::vector<GroupInput> groups;
  for (std::size_t g = 0; g < model.groups.size(); ++g) {
    std::vector<GUID> ids;
    for (std::size_t index : model.groups[g]) {
      GUID id;
      model.bodies[index]->GetGUID(id);
      ids.push_back(id);
    }
    GroupInput group;
    group.bodyIds.assign(ids.begin(), ids.end());
    group.kind = model.kinds[g];
    group.id = guid_utils::CreateUUID();
    groups.push_back(group);
  }
  input.groups.assign(groups.begin(), groups.end());
  db.SetEnumerationInput(input, model.domain);
  return db.DoEnumGeometries(nullptr, VEKProgressCallback(), VEKMessageCallback(), nullptr) == VEK_OK;
}

// Every primary body at every record; the number of pieces handed out.
std::size_t Pass(IVEKGeometryDatabase& db) {
  std::size_t pieces = 0;
  const vek::DatabaseDoor door(db);
  const vek_long count = static_cast<vek_long>(door.RecordCount());
  for (const shared_ptr<IVEKBody>& body : door.PrimaryBodies())
    for (vek_long g = 0; g < count; ++g) {
      vek_shared_array<shared_ptr<IVEKBody>> found;
      if (db.GetBodyPieces(body, g, found) == VEK_OK) pieces += found.size();
    }
  return pieces;
}

}  // namespace

int main(int argc, char** argv) {
  Model model;
  if (argc > 1) {
    if (!FromFile(argv[1], model)) return 1;
  } else {
    model = MadeInCode();
  }
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  vek::DatabaseDoor door(*db);
  if (!Enumerate(model, *db) || door.RecordCount() == 0) {
    std::fprintf(stderr, "body_pieces_bench: the enumeration failed\n");
    return 1;
  }
  const std::size_t records = door.RecordCount();
  std::printf("model %s: %zu bodies, geometry records: %zu, %zu calls per pass, %d repetitions\n", model.name.c_str(),
              model.bodies.size(), records, door.PrimaryBodies().size() * records, repetitions);

  std::vector<double> firstTimes, secondTimes, directTimes;
  std::size_t booleans = 0, secondBooleans = 0, pieces = 0;
  for (int r = 0; r < repetitions; ++r) {
    door.ForgetPieces();
    std::vector<RecordedBoolean> recorded;
    firstTimes.push_back(Seconds([&] {
      vek::ScopedBooleanObserver observer([&](const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                                              const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools) {
        recorded.push_back(RecordedBoolean{target, operation, tools});
      });
      pieces = Pass(*db);
    }));
    booleans = recorded.size();
    std::size_t repeated = 0;
    secondTimes.push_back(Seconds([&] {
      vek::ScopedBooleanObserver observer([&](const shared_ptr<IVEKTopolBody>&, vek_long,
                                              const vek_shared_array<shared_ptr<IVEKTopolBody>>&) { ++repeated; });
      Pass(*db);
    }));
    secondBooleans = std::max(secondBooleans, repeated);
    directTimes.push_back(Seconds([&] {
      for (const RecordedBoolean& call : recorded) {
        vek_long error = 0;
        vek_shared_array<shared_ptr<IVEKTopolBody>> results;
        call.target->Boolean(call.operation, call.tools, error, results);
      }
    }));
  }

  const double first = Median(firstTimes), second = Median(secondTimes), direct = Median(directTimes);
  std::printf("first pass: %zu pieces from %zu kernel Booleans; second pass: %zu kernel Booleans\n", pieces, booleans,
              secondBooleans);
  std::printf("first pass  %.4f s   same Booleans run directly %.4f s   ratio %.2f\n", first, direct,
              direct > 0 ? first / direct : 0.0);
  std::printf("second pass %.6f s   first pass %.4f s   ratio %.4f%% (goal <= 1%%)\n", second, first,
              first > 0 ? 100.0 * second / first : 0.0);
  return 0;
}
