// Writes the benchmarks' built-in models to STEP and BREP files, for vekgeom and the raw-OCCT program:
//
//   make_bench_models DIR
//
// gives DIR/NAME.step and DIR/NAME.brep for every model.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_models.h"
#include "vek/system_helpers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_models DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code status;
  std::filesystem::create_directories(dir, status);
  if (status) {
    std::fprintf(stderr, "make_bench_models: cannot create %s: %s\n", argv[1], status.message().c_str());
    return 1;
  }
  for (const vek_bench::BenchModel& model : vek_bench::BuiltInModels()) {
    const std::vector<shared_ptr<IVEKTopolBody>> bodies = model.make();
    for (const shared_ptr<IVEKTopolBody>& body : bodies)
      if (!body) {
        std::fprintf(stderr, "make_bench_models: the kernel could not make %s\n", model.name);
        return 1;
      }
    for (const char* extension : {".step", ".brep"}) {
      const std::string path = (dir / (std::string(model.name) + extension)).string();
      std::string error;
      if (VEK_System::SaveModel(path, bodies, error) != VEK_OK) {
        std::fprintf(stderr, "make_bench_models: %s\n", error.c_str());
        return 1;
      }
      std::printf("%s: %s\n", path.c_str(), model.description);
    }
  }
  return 0;
}
