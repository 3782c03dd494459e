// vekgeom: try the geometry library from the command line.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/command_line.h"
#include "tools/commands.h"
#include "vek/system_helpers.h"
#include "vek/version.h"

namespace {

const char* const kVersion = "vekgeom " VEK_GEOMETRY_VERSION;

const char* const kDescription =
    "vekgeom tries the vek geometry library on real solid models.\n"
    "\n"
    "The library wraps kernel solids as identified bodies that can be saved and\n"
    "restored, keeps a geometry database per model (geometry records built with\n"
    "Boolean operations, every resolved face tessellated into a backing file,\n"
    "stable face keys, a database file that can be reopened), tessellates\n"
    "bodies, faces and edges for display with an adaptive chord tolerance, and\n"
    "measures rectangular faces and splits bodies with its topology utilities.\n"
    "A database's stored triangles export to mesh files (glTF, PLY, STL, OBJ),\n"
    "and models and databases render to pictures without a display.\n";

// vekgeom reads a model and ends, so the kernel's reader runs in this process, with the crash
// signals caught and a CPU-time budget: no process to start and no shapes to send back. What a
// stopped reader leaves allocated ends with the process. The address space keeps the bound that a
// reading child had, half of the memory past what is mapped now, so that a damaged file cannot take
// all of the memory either.
void ReadModelsInThisProcess() {
  VEK_System::KernelReadingSettings reading = VEK_System::GetKernelReading();
  reading.mode = VEK_System::eVEKKernelReadingInProcess;
  VEK_System::SetKernelReading(reading);

  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  std::ifstream statm("/proc/self/statm");
  unsigned long long mappedPages = 0;
  rlimit limit{};
  if (pages <= 0 || pageSize <= 0 || !(statm >> mappedPages) || ::getrlimit(RLIMIT_AS, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>((mappedPages + static_cast<unsigned long long>(pages) / 2) *
                                            static_cast<unsigned long long>(pageSize));
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= wanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_AS, &limit);
}

// vekgeom is one short process that meshes bodies one after another: memory that a body's mesher
// freed stays in the process for the next body instead of going back to the system and faulting in
// again (a sixth of `tessellate`'s time on a model of many small bodies, a few hundredths on
// others, for a few hundredths more peak memory). It all goes when the process ends.
void KeepFreedMemory() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace

int main(int argc, char** argv) try {
  KeepFreedMemory();
  ReadModelsInThisProcess();
  CLI::App app{kDescription, "vekgeom"};
  vekgeom::AddInspectCommand(app);
  vekgeom::AddInfoCommand(app);
  vekgeom::AddTessellateCommand(app);
  vekgeom::AddEnumerateCommand(app);
  vekgeom::AddDemoCommand(app);
  vekgeom::AddSplitCommand(app);
  vekgeom::AddPiecesCommand(app);
  vekgeom::AddExportCommand(app);
  vekgeom::AddRenderCommand(app);
  vekgeom::AddBatchCommand(app);
  return vekgeom::RunCommandLine(app, argc, argv, kVersion);
} catch (const std::exception& error) {
  // Setting up the commands allocates; what the commands throw is caught where they run.
  std::fprintf(stderr, "vekgeom: %s\n", error.what());
  return 1;
}
