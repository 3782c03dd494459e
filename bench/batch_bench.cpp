// vekgeom batch on 16 contact assemblies made in code (UNITS - 3 to UNITS units of 8 solids each,
// bench/assembly_models.h): --jobs 2 against --jobs 1 on this machine, as the batch runs them (one
// model at a time takes every core for its threads) and with one thread for every model; and the
// same batch as a Slurm job array on a one-node cluster that the benchmark starts
// (tests/support/one_node_slurm.h) against the batch here with a job per core. Each batch starts
// from an empty folder; the ratios are medians over the rounds.
//
//   batch_bench [UNITS [ROUNDS]]      (default: 12 units, 1 round)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <TopoDS_Shape.hxx>

#include "bench/assembly_models.h"
#include "bench/bench_models.h"
#include "bench/bench_timing.h"
#include "tests/support/one_node_slurm.h"
#include "tools/child_program.h"

namespace {

constexpr int kModels = 16;
// A batch of the 16 models takes a minute or two; ten is a generous bound on a busy machine.
constexpr double kBatchSeconds = 600.0;

// The wall-clock seconds of `vekgeom batch MANIFEST --out FOLDER EXTRA...`, or a negative number
// when it failed.
double TimeBatch(const std::string& manifest, const std::string& folder, const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {VEKGEOM_PATH, "batch", manifest, "--out", folder};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  vekgeom::ProgramRun run;
  const double seconds = vek_bench::Seconds([&] { run = vekgeom::RunProgram(arguments, "", kBatchSeconds); });
  if (!run.exited || run.exitCode != 0) {
    std::fprintf(stderr, "batch_bench: the batch into %s failed: %s%s\n", folder.c_str(), run.error.c_str(),
                 run.err.c_str());
    return -1.0;
  }
  return seconds;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "unknown" : one;
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::max(4, std::atoi(argv[1])) : 12;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  std::string pattern = (std::filesystem::temp_directory_path() / "batch_bench_XXXXXX").string();
  if (::mkdtemp(&pattern[0]) == nullptr) {
    std::perror("batch_bench: a temporary folder");
    return 1;
  }
  const std::string folder = pattern;
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } cleanup{folder};

  std::ofstream manifest(folder + "/models.txt");
  for (int i = 0; i < kModels; ++i) {
    const int units = largest - 3 + i % 4;
    const std::string name = "contact-" + std::to_string(i) + ".brep";
    std::string error;
    const TopoDS_Shape shape = vek_bench::ContactAssembly(units);
    if (shape.IsNull() || !vek_bench::WriteModel(shape, folder + "/" + name, error)) {
      std::fprintf(stderr, "batch_bench: cannot make %s: %s\n", name.c_str(), error.c_str());
      return 1;
    }
    manifest << name << "\n";
  }
  manifest.close();
  const std::string list = folder + "/models.txt";
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("batch_bench: %d contact assemblies of %d to %d solids, %u cores, load average %s\n", kModels,
              (largest - 3) * vek_bench::kSolidsPerUnit, largest * vek_bench::kSolidsPerUnit, cores,
              LoadAverage().c_str());

  // As the batch runs them, and with one thread for each model: processes alone.
  for (const bool oneThread : {false, true}) {
    const std::vector<std::string> threads =
        oneThread ? std::vector<std::string>{"--threads", "1"} : std::vector<std::string>{};
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const std::string tag = std::to_string(round) + (oneThread ? "-1" : "");
      // Either side first in turn, so that neither always meets a warmer machine.
      double jobs1 = 0.0, jobs2 = 0.0;
      for (int side = 0; side < 2; ++side) {
        std::vector<std::string> extra = threads;
        extra.push_back((side + round) % 2 == 0 ? "--jobs=1" : "--jobs=2");
        (extra.back() == "--jobs=1" ? jobs1 : jobs2) = TimeBatch(list, folder + "/" + extra.back() + "-" + tag, extra);
      }
      if (jobs1 < 0 || jobs2 < 0) return 1;
      ratios.push_back(jobs1 / jobs2);
      std::printf("  round %d%s: --jobs 1 %.2f s, --jobs 2 %.2f s\n", round, oneThread ? ", --threads 1" : "", jobs1,
                  jobs2);
    }
    std::printf("--jobs 2 against --jobs 1%s: %.2fx as fast (goal >= 1.8x on 2 cores)\n",
                oneThread ? ", one thread each" : ", as the batch gives threads", vek_bench::Median(ratios));
  }

  const std::string why = vek_test::OneNodeSlurm::WhyUnavailable();
  if (!why.empty()) {
    std::printf("Slurm: not measured: %s\n", why.c_str());
    return 0;
  }
  vek_test::OneNodeSlurm cluster;
  std::string error;
  if (!cluster.Start(error)) {
    std::fprintf(stderr, "batch_bench: the one-node cluster did not start: %s\n", error.c_str());
    return 1;
  }
  // One model per task, and tasks of a share of the models each (two rounds of tasks on the node).
  const std::string perTask = std::to_string(std::max(1, kModels / (2 * static_cast<int>(cores))));
  std::vector<double> slurmRatios, chunkRatios;
  const std::string here = std::to_string(cores);
  for (int round = 0; round < rounds; ++round) {
    const std::string tag = std::to_string(round);
    const double local = TimeBatch(list, folder + "/here-" + tag, {"--jobs", here});
    const double slurm = TimeBatch(list, folder + "/slurm-" + tag, {"--slurm"});
    const double chunks = TimeBatch(list, folder + "/chunks-" + tag, {"--slurm", "--per-task", perTask});
    if (local < 0 || slurm < 0 || chunks < 0) return 1;
    slurmRatios.push_back(slurm / local);
    chunkRatios.push_back(chunks / local);
    std::printf("  round %d: --jobs %s %.2f s, --slurm %.2f s, --slurm --per-task %s %.2f s\n", round, here.c_str(),
                local, slurm, perTask.c_str(), chunks);
  }
  std::printf("--slurm on one node against --jobs %s here: %.2fx the time; with --per-task %s: %.2fx (goal <= 1.2x)\n",
              here.c_str(), vek_bench::Median(slurmRatios), perTask.c_str(), vek_bench::Median(chunkRatios));
  return 0;
}
