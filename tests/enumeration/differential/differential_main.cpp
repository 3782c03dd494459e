// Runs generated assemblies through the enumeration's fast paths and the described path and
// reports where they part, each failure shrunk to the smallest assembly that still fails:
//
//   enumeration_differential [--cases N] [--seed FIRST] [--threads T] [--dump 1]
//
// With --dump 1, every entry of both paths is printed as well.
// Exits 1 when a case fails. Prints the figures of the run: cases, entries, failures, pieces
// entered as the whole input face, and the seconds of both paths.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/enumeration/differential/assembly.h"
#include "tests/enumeration/differential/paths.h"
#include "vek/system_helpers.h"

namespace {

// The 2 returned here becomes the exit code, which keeps a bad command line apart from the 1 of a
// failed case.
int Usage() {
  std::fprintf(stderr, "usage: enumeration_differential [--cases N] [--seed FIRST] [--threads T] [--dump 1]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t first = 1, cases = 300;
  int threads = 1;
  bool dump = false;
  // Options come as a name followed by a number, and the `++i` inside the loop takes the number. A
  // name at the end of the line with nothing after it gives the usage text.
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[++i], &end, 10);
    // strtoull leaves `end` at the start when it finds no digits and at the first character it
    // could not use otherwise, so both "abc" and "12x" are refused.
    if (end == argv[i] || *end != '\0') return Usage();
    if (option == "--cases") cases = value;
    else if (option == "--seed") first = value;
    else if (option == "--threads") threads = static_cast<int>(value);
    else if (option == "--dump") dump = value != 0;
    else return Usage();
  }
  VEK_System::KernelReadingSettings reading;
  reading.mode = VEK_System::eVEKKernelReadingInProcess;
  VEK_System::SetKernelReading(reading);

  std::size_t failures = 0, entries = 0, whole = 0, kernelOddities = 0, wrongVolumes = 0, unstable = 0;
  double fastSeconds = 0.0, describedSeconds = 0.0;
  const auto start = std::chrono::steady_clock::now();
  // With --seed 40 --cases 3 the seeds are 40, 41 and 42. As the seed alone decides the assembly,
  // --seed 41 --cases 1 makes the second one again.
  for (std::uint64_t seed = first; seed < first + cases; ++seed) {
    const vek_differential::AssemblySpec assembly = vek_differential::Generate(seed);
    if (dump) {
      std::printf("%s", vek_differential::ToCode(assembly).c_str());
      // These two runs serve the printing only: RunCase below runs both paths afresh, and the
      // totals come from there.
      for (const bool fast : {true, false}) {
        std::printf("%s path:\n", fast ? "fast" : "described");
        const vek_differential::PathOutcome path = vek_differential::RunPath(assembly, fast, threads);
        for (const vek_differential::RecordView& r : path.records)
          std::printf(
              "  record of kind %ld%s: %zu bodies, %zu faces, volume %.9g; remainder %zu bodies, %zu faces, %.9g\n",
              static_cast<long>(r.kind), r.suspect ? " (suspect)" : "", r.bodies, r.faces, r.volume, r.remainderBodies,
              r.remainderFaces, r.remainderVolume);
        for (const vek_differential::EntryView& e : path.entries) {
          std::printf("  %ld %s key %ld attribute %ld area %.6g mesh %.6g at (%.4g, %.4g, %.4g)%s links",
                      static_cast<long>(e.number), e.isRecordFace ? "record face" : "piece", static_cast<long>(e.key),
                      static_cast<long>(e.attribute), e.area, e.meshArea, e.centroid[0], e.centroid[1], e.centroid[2],
                      e.inputFace ? " input face" : "");
          for (const vek_long link : e.links) std::printf(" %ld", static_cast<long>(link));
          std::printf("\n");
        }
      }
    }
    const vek_differential::CaseOutcome outcome = vek_differential::RunCase(assembly, threads);
    entries += outcome.entries;
    whole += outcome.wholeInputFaces;
    fastSeconds += outcome.fastSeconds;
    describedSeconds += outcome.describedSeconds;
    // Such a case can also count as a failure, when the fast path breaks more invariants than the
    // described one.
    if (!outcome.describedBroken.empty()) ++kernelOddities;
    if (!outcome.unstable.empty()) {
      ++unstable;
      std::printf("seed %llu (%s): the kernel's Boolean gave another result when run again: %s\n",
                  static_cast<unsigned long long>(seed), assembly.family.c_str(), outcome.unstable.front().c_str());
    }
    if (!outcome.wrongVolumes.empty()) {
      ++wrongVolumes;
      std::printf("seed %llu (%s): the kernel's Boolean got a volume wrong: %s\n",
                  static_cast<unsigned long long>(seed), assembly.family.c_str(), outcome.wrongVolumes.front().c_str());
    }
    // Cases with a wrong volume or an unstable result come here with no differences, so they are
    // reported above but neither shrunk nor counted as failed.
    if (outcome.differences.empty()) continue;
    ++failures;
    // Any difference keeps a candidate, not just the one first seen, so the smallest assembly may
    // fail in another way than the first message says. Each candidate costs at least one full run
    // of both paths.
    const vek_differential::AssemblySpec smallest =
        vek_differential::Shrink(assembly, [&](const vek_differential::AssemblySpec& a) {
          return !vek_differential::RunCase(a, threads).differences.empty();
        });
    std::printf("FAIL seed %llu (%s): %zu differences, first: %s\nsmallest:\n%s", static_cast<unsigned long long>(seed),
                assembly.family.c_str(), outcome.differences.size(), outcome.differences.front().c_str(),
                vek_differential::ToCode(smallest).c_str());
    // Shrink hands back only the assembly, so it is run once more to list its differences.
    for (const std::string& text : vek_differential::RunCase(smallest, threads).differences)
      std::printf("  %s\n", text.c_str());
    // Flushed per failure, so that a report is not lost in the buffer if a later case brings the
    // process down.
    std::fflush(stdout);
  }
  // The run's seconds also cover generating, dumping and shrinking, while the sums of the two
  // paths hold only the enumeration in each case's first two runs. Fast 2 s against described 4 s
  // prints as 0.50 x.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%llu cases from seed %llu: %zu failed; %zu entries; %zu pieces entered as the whole input face; %zu cases "
      "where the described path breaks an invariant too; %zu where a Boolean got a volume wrong; %zu where it "
      "gave another result when run again\n"
      "enumeration seconds: fast %.2f, described %.2f (%.2f x); run %.1f s\n",
      static_cast<unsigned long long>(cases), static_cast<unsigned long long>(first), failures, entries, whole,
      kernelOddities, wrongVolumes, unstable, fastSeconds, describedSeconds,
      describedSeconds > 0 ? fastSeconds / describedSeconds : 0.0, seconds);
  return failures == 0 ? 0 : 1;
}
