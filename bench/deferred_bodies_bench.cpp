// Opening a database file that another process wrote and building every body in it, with the
// kernel's bytes read apart from the host (the default) and read in process, side by side in one
// run. Read apart, bytes this process did not write are read in a child process before they are
// used; the bodies of one opened file are read ahead together when the first of them is needed.
//
//   deferred_bodies_bench [MODEL] [REPETITIONS]
//
// The file holds the solids of MODEL (a STEP or BREP file; without one, the contact assembly of
// 128 solids of enumeration_bench, made in code) as its primary bodies. A child process writes it,
// and every measurement runs in a child process of its own, so that no body's bytes are known to
// the process that reads them, as for a host that opens a file from disk.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "bench/assembly_models.h"
#include "bench/bench_child.h"
#include "bench/bench_models.h"
#include "bench/bench_timing.h"
#include "database/database_door.h"
#include "object_model/boost_names.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

using vek_bench::Median;
using vek_bench::Seconds;

namespace {

constexpr int kDefaultUnits = 16;  // 128 solids

// Runs `work` in a child process and returns the number it sends back; a negative number when the
// child failed.
double InChild(const std::function<double()>& work) { return vek_bench::InChild(work, -1.0); }

// Writes a database file whose primary bodies are the model's solids; their number, or -1.
double WriteDatabase(const std::string& model, const std::wstring& file) {
  return InChild([&] {
    vek_bench::ReadModelsInProcess();
    std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
    std::string error;
    if (VEK_System::LoadModel(model, kernelBodies, error) != VEK_OK) {
      std::fprintf(stderr, "deferred_bodies_bench: %s\n", error.c_str());
      return -1.0;
    }
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    bodies.resize(kernelBodies.size());
    for (std::size_t i = 0; i < kernelBodies.size(); ++i)
      bodies[i] = VEK_Geometry::Instance(kernelBodies[i], guid_utils::CreateUUID());
    const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
    shared_ptr<IVEKGeometryDatabaseConverter> converter;
    boost::any target = &converter;
    if (db->GetInterface(target) != VEK_OK || !converter || converter->SetPrimaryBodies(bodies) != VEK_OK ||
        db->SaveToFile(file.c_str()) != VEK_OK)
      return -1.0;
    return static_cast<double>(bodies.size());
  });
}

// Seconds to open the file and build every primary body in a fresh process; -1 when one failed.
double OpenAndBuild(const std::wstring& file, VEK_System::eVEKKernelReading mode) {
  return InChild([&] {
    vek_bench::ReadModels(mode);
    bool built = true;
    const double seconds = Seconds([&] {
      const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
      bool done = false;
      built = db->OpenDatabaseFile(file.c_str(), done) == VEK_OK;
      const vek::DatabaseDoor door(*db);
      built = built && door.IsOpen();
      if (!built) return;
      for (const shared_ptr<IVEKBody>& body : door.PrimaryBodies()) {
        shared_ptr<IVEKTopolBody> kernel;
        built = built && body && body->GetTopolBody(kernel) == VEK_OK && kernel;
      }
    });
    return built ? seconds : -1.0;
  });
}

std::string MakeContactModel() {
  std::string path =
      (std::filesystem::temp_directory_path() / ("deferred_bodies_bench_" + std::to_string(::getpid()) + ".brep"))
          .string();
  std::string error;
  if (!vek_bench::WriteModel(vek_bench::ContactAssembly(kDefaultUnits), path, error)) {
    std::fprintf(stderr, "deferred_bodies_bench: cannot make the contact assembly: %s\n", error.c_str());
    return std::string();
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const bool made = argc < 2 || argv[1][0] == '\0';
  const std::string model = made ? MakeContactModel() : argv[1];
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (model.empty()) return 1;
  const std::wstring file = VEKUtf8ToWide(
      (std::filesystem::temp_directory_path() / ("deferred_bodies_bench_" + std::to_string(::getpid()) + ".vekdb"))
          .string());
  const double bodies = WriteDatabase(model, file);
  std::error_code ignored;
  if (made) std::filesystem::remove(model, ignored);
  if (bodies < 0) {
    std::fprintf(stderr, "deferred_bodies_bench: cannot write the database file of %s\n", model.c_str());
    return 1;
  }

  std::vector<double> apart, inProcess;
  for (int r = 0; r < repetitions; ++r) {
    apart.push_back(OpenAndBuild(file, VEK_System::eVEKKernelReadingIsolated));
    inProcess.push_back(OpenAndBuild(file, VEK_System::eVEKKernelReadingInProcess));
  }
  std::filesystem::remove(VEKWideToUtf8(file), ignored);
  for (const double seconds : apart)
    if (seconds < 0) return std::fprintf(stderr, "deferred_bodies_bench: a run failed\n"), 1;
  for (const double seconds : inProcess)
    if (seconds < 0) return std::fprintf(stderr, "deferred_bodies_bench: a run failed\n"), 1;

  std::printf("model %s: %.0f bodies, %d repetitions\n", made ? "contact:128" : model.c_str(), bodies, repetitions);
  std::printf("open and build every body, read apart   %8.3f s\n", Median(apart));
  std::printf("open and build every body, in process   %8.3f s\n", Median(inProcess));
  std::printf("read apart / in process                 %8.2f\n", Median(apart) / Median(inProcess));
  return 0;
}
