// Host helpers of the system module: kernel bodies from primitives and model files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vek/kernel.h"

namespace VEK_System {

// An axis-aligned box between two corners; null when a side has no length.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeBox(const double min[3], const double max[3]);
// A cylinder standing on `base` along `axis`; null for a zero radius or height.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeCylinder(const double base[3], const double axis[3], double radius,
                                                      double height);
// A cone (or frustum) standing on `base` along `axis`, radius r1 at the base and r2 at the top.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeCone(const double base[3], const double axis[3], double r1, double r2,
                                                  double height);
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeSphere(const double centre[3], double radius);
// A free-form sheet: one B-spline face through a grid of points, given as rows of equal length (at
// least two rows of two points). Null when a point is not finite or no surface passes through them.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeSplineSheet(const std::vector<std::vector<std::array<double, 3>>>& rows);

// Untrusted input and the kernel. The kernel's own readers (STEP, BREP and its binary body
// data) can crash or loop for ever on a damaged or crafted file. What they read for a host
// is therefore read apart from it:
//  - LoadModel always;
//  - the kernel bytes of a body record (IVEKTopolBodyFactory::RestoreBody, reached through
//    VEK_Geometry::Restore and the deferred bodies of an opened database file) unless this
//    process wrote those very bytes itself or has read them before.
// Such a read ends in a result code and a one-line reason whatever the input holds.
enum eVEKKernelReading : int {
  // Default. The read runs in a child process (a fork of the host) under a CPU-time and a
  // memory limit, and the shapes come back as checked kernel byte records. A crash, an
  // endless loop or a runaway allocation ends the child only. Costs a fork per read (a few
  // milliseconds). The child is waited for on the calling thread; a host that reaps every
  // child itself (waitpid(-1) in a SIGCHLD handler) should read in process instead.
  eVEKKernelReadingIsolated = 0,
  // The read runs on the calling thread with the crash signals caught and a CPU-time timer.
  // A crash or a spent budget jumps back out of the reader: the host survives, but what the
  // reader had allocated is leaked and a lock it held stays held, so the host should save
  // its work and restart soon. Memory is not limited.
  eVEKKernelReadingInProcess = 1,
};

struct KernelReadingSettings {
  eVEKKernelReading mode = eVEKKernelReadingIsolated;
  // CPU seconds for one read; 0 chooses from the size of the input (a model file: 60 s and
  // 60 s more per MiB; body bytes: 10 s and 20 s more per MiB). The host waits at most four
  // times as long in wall-clock time for an isolated read.
  double cpuSeconds = 0.0;
  // Memory an isolated read may take; 0: half of the machine's memory.
  std::uint64_t memoryBytes = 0;
};

// Process-wide; takes effect for the next read.
VEK_SYSTEM_API void SetKernelReading(const KernelReadingSettings& settings);
VEK_SYSTEM_API KernelReadingSettings GetKernelReading();

// How many threads the kernel's work may use at once: the kernel runs Booleans and meshes of many
// faces in its parallel mode when more than one is allowed. 0 (the default) allows one per
// core of the machine. Process-wide; takes effect for the next operation. In the parallel mode a
// crash inside the kernel's algorithm on one of its worker threads ends the process: a host that
// relies on such crashes being turned into failed Booleans sets 1.
VEK_SYSTEM_API void SetThreadCount(int count);
// The number of threads allowed: the count set, or the machine's cores when none was set.
VEK_SYSTEM_API int GetThreadCount();

// Reads a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension: one kernel body
// per solid, and one sheet body per shell that bounds no solid. Returns 0; 3 with a one-line `error`
// when the file is missing, unreadable, damaged (the kernel's reader crashed, ran out of time or
// memory) or holds no shape. Never crashes or hangs the host (see eVEKKernelReading).
VEK_SYSTEM_API vek_long LoadModel(const std::string& utf8Path, std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                                  std::string& error);
// Writes the bodies to a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension:
// one body as it is, several as a compound. Returns 0; 3 with a one-line `error` for another
// extension, no bodies or a file that cannot be written (no partial file is left), 11 for a body
// that is not the kernel's.
VEK_SYSTEM_API vek_long SaveModel(const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                                  std::string& error);

}  // namespace VEK_System
