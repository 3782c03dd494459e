// Writes the benchmarks' built-in models to STEP and BREP files, for vekgeom and the raw-OCCT program:
//
//   make_bench_models DIR
//
// gives DIR/NAME.step and DIR/NAME.brep for every model.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/bench_models.h"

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
    const TopoDS_Shape shape = model.make();
    if (shape.IsNull()) {
      std::fprintf(stderr, "make_bench_models: OCCT could not make %s\n", model.name);
      return 1;
    }
    for (const char* extension : {".step", ".brep"}) {
      const std::string path = (dir / (std::string(model.name) + extension)).string();
      std::string error;
      if (!vek_bench::WriteModel(shape, path, error)) {
        std::fprintf(stderr, "make_bench_models: %s\n", error.c_str());
        return 1;
      }
      std::printf("%s: %s\n", path.c_str(), model.description);
    }
  }
  return 0;
}
