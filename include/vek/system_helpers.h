/// \file
/// Host helpers of the system module: kernel bodies from primitives and model files.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vek/kernel.h"

namespace VEK_System {

/// An axis-aligned box between two corners; null when a side has no length.
VEK_SYSTEM_API boost::shared_ptr<IVEKTopolBody> MakeBox(const double min[3], const double max[3]);
/// A cylinder standing on `base` along `axis`; null for a zero radius or height.
VEK_SYSTEM_API boost::shared_ptr<IVEKTopolBody> MakeCylinder(const double base[3], const double axis[3], double radius,
                                                             double height);
/// A cone (or frustum) standing on `base` along `axis`, radius r1 at the base and r2 at the top.
VEK_SYSTEM_API boost::shared_ptr<IVEKTopolBody> MakeCone(const double base[3], const double axis[3], double r1,
                                                         double r2, double height);
/// A sphere; null for a zero radius.
VEK_SYSTEM_API boost::shared_ptr<IVEKTopolBody> MakeSphere(const double centre[3], double radius);
/// A free-form sheet: one B-spline face through a grid of points, given as rows of equal length (at
/// least two rows of two points). Null when a point is not finite or no surface passes through them.
VEK_SYSTEM_API boost::shared_ptr<IVEKTopolBody> MakeSplineSheet(
    const std::vector<std::vector<std::array<double, 3>>>& rows);

/// Untrusted input and the kernel. The kernel's own readers (STEP, BREP and its binary body
/// data) can crash or loop for ever on a damaged or crafted file. What they read for a host
/// is therefore read apart from it:
///  - LoadModel always;
///  - the kernel bytes of a body record (IVEKTopolBodyFactory::RestoreBody, reached through
///    VEK_Geometry::Restore and the deferred bodies of an opened database file) unless this
///    process wrote those very bytes itself or has read them before.
/// Such a read ends in a result code and a one-line reason whatever the input holds.
enum eVEKKernelReading : int {
  /// Default. The read runs in a child process (a fork of the host) under a CPU-time and a
  /// memory limit, and the shapes come back as checked kernel byte records. A crash, an
  /// endless loop or a runaway allocation ends the child only. Costs a fork per read: a few
  /// milliseconds, more for a host with much memory (its page tables are copied), and after it
  /// the host's first write to each page of memory it had then takes a page fault (on the
  /// virtual machine we measure on: 12 ms to fork a host of 100 MiB, then 0.4 s for it to
  /// write once to all of it). The child is waited for on the calling thread; a host that
  /// reaps every child itself (waitpid(-1) in a SIGCHLD handler) should read in process
  /// instead.
  eVEKKernelReadingIsolated = 0,
  /// The read runs on the calling thread with the crash signals caught and a CPU-time timer.
  /// A crash or a spent budget ends the reader the way the kernel ends work on a signal (its
  /// try blocks are left and the kernel locks registered with them released): the host
  /// survives, but what the reader had allocated is leaked and another lock it held stays
  /// held, so the host should save its work and restart soon. Memory is not limited.
  eVEKKernelReadingInProcess = 1,
};

/// How the kernel's readers are run for the host.
struct KernelReadingSettings {
  /// In a child process (the default) or in process.
  eVEKKernelReading mode = eVEKKernelReadingIsolated;
  /// CPU seconds for one read; 0 chooses from the size of the input, with a wide margin over the
  /// readers' measured speed (a STEP file: 10 s and 10 s more per MiB; a BREP file: 10 s and 2 s
  /// more per MiB; body bytes: 5 s and 1 s more per MiB). The host waits at most four times as
  /// long in wall-clock time for an isolated read.
  double cpuSeconds = 0.0;
  /// Memory an isolated read may take; 0 chooses from the size of the input (a STEP file: 512 MiB
  /// and 40 MiB more per MiB; a BREP file or body bytes: 512 MiB and 8 MiB more per MiB), but
  /// never more than half of the machine's memory.
  std::uint64_t memoryBytes = 0;
};

/// Process-wide; takes effect for the next read.
VEK_SYSTEM_API void SetKernelReading(const KernelReadingSettings& settings);
/// The settings in effect.
VEK_SYSTEM_API KernelReadingSettings GetKernelReading();

/// How many threads the kernel's work may use at once: the kernel runs Booleans and meshes of many
/// faces in its parallel mode when more than one is allowed. 0 (the default) allows one per
/// core of the machine. Process-wide; takes effect for the next operation. In the parallel mode a
/// crash inside the kernel's algorithm on one of its worker threads ends the process: a host that
/// relies on such crashes being turned into failed Booleans sets 1.
VEK_SYSTEM_API void SetThreadCount(int count);
/// The number of threads allowed: the count set, or the machine's cores when none was set.
VEK_SYSTEM_API int GetThreadCount();

/// Whether Booleans may take the shortcuts that give the kernel's general Boolean's result for less
/// work: a union of solids that lie apart kept as those solids, groups of solids apart from each
/// other united each on its own, solids well inside a box subtracted from it as voids. On by
/// default; off, every Boolean runs the general Boolean (slower, the same bodies and faces), which
/// is how the shortcuts are checked. Process-wide; takes effect for the next operation.
VEK_SYSTEM_API void SetBooleanShortcuts(bool allowed);
/// Whether the shortcuts are allowed.
VEK_SYSTEM_API bool GetBooleanShortcuts();

/// A digest of a kernel body's geometry alone: its topology and the places of its vertices, and of a
/// point on each edge and face, in the model's coordinates. Bodies of the same geometry have the same
/// digest however they were read or stored (the kernel's bytes of an instance differ from those of
/// the same solid read back from a file); any other geometry gives another. 20 bytes (SHA-1); 11 for
/// a body that is not the kernel's, 3 when it cannot be read.
VEK_SYSTEM_API vek_long DigestGeometry(const boost::shared_ptr<IVEKTopolBody>& body,
                                       std::array<unsigned char, 20>& digest);

/// Reads a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension: one kernel body
/// per solid, and one sheet body per shell that bounds no solid. Returns 0; 3 with a one-line `error`
/// that says why when the file is missing or unreadable ("No such file or directory"), damaged
/// (the reader's own reason, such as "line 12: Incorrect syntax: unexpected end of file"; a cut
/// file; the kernel's reader crashed, ran out of time or memory) or holds no shape, when a body
/// is damaged: one the kernel's checker finds invalid, whose box is not finite or lies far beyond
/// any model, or a solid turned inside out (a negative volume); the error names it by its number
/// ("body 3 is damaged: its volume is negative (-6)"), or when a part of a STEP file gave no body
/// (see ModelMissingPart; the error names the first: "part 'nut' is missing: its solid #63 gave no
/// shape (...)"). Never crashes or hangs the host (see eVEKKernelReading). Reads no part names or
/// colours: a STEP file is read by the kernel's plain reader, which gives the same bodies as the
/// LoadModel below without loading its document libraries.
VEK_SYSTEM_API vek_long LoadModel(const std::string& utf8Path, std::vector<boost::shared_ptr<IVEKTopolBody>>& bodies,
                                  std::string& error);
/// What a model file says of its bodies besides their shapes: a STEP file's part names, colours and
/// length unit. None of it enters a body's kernel bytes.
struct ModelBodyAttributes {
  std::string name;        ///< the name of the body's part (UTF-8); empty where the file gives none
  bool hasColour = false;  ///< whether the file gives the body a colour
  std::array<double, 3> colour = {{0.0, 0.0, 0.0}};  ///< where hasColour: red, green, blue (sRGB, 0 to 1)
};

/// A part of a STEP file of which the reader made no body, or fewer bodies than the file places
/// (a damaged file: a point, a face or a link of its assembly missing). The reader gives the rest
/// of the model as if it were whole, so the file's solids and instances are held against what it
/// gave for each.
struct ModelMissingPart {
  std::string name;  ///< the part's name (UTF-8); empty where the file gives none
  /// What was lost, and why where the reader said, in one line: "its solid #63 gave no shape
  /// (#69: ...)", "its solid #1934 came apart into 15 faces", "its instance 'nut_1' (#751) gave no
  /// shape"; the number after \# is the entity's in the file.
  std::string what;
};

/// What a model file says besides its shapes.
struct ModelAttributes {
  std::vector<ModelBodyAttributes> bodies;  ///< one for each body, in the order of the bodies
  /// The unit of the bodies' coordinates and its length in metres: "mm" and 0.001 for a STEP file,
  /// whose lengths the reader converts to millimetres; empty and 0 for a BREP file, which has none.
  std::string lengthUnit;
  double metresPerUnit = 0.0;  ///< the length of lengthUnit in metres
  /// The length unit that a STEP file declares ("millimetre", "inch"); empty where it declares none.
  std::string fileLengthUnit;
  /// The parts of a STEP file that gave no body, in the file's order; empty for a whole model. Also
  /// filled when LoadModel refuses the model for them.
  std::vector<ModelMissingPart> missing;
};

/// LoadModel that also gives the model's attributes, one for each body.
VEK_SYSTEM_API vek_long LoadModel(const std::string& utf8Path, std::vector<boost::shared_ptr<IVEKTopolBody>>& bodies,
                                  ModelAttributes& attributes, std::string& error);

/// How LoadModel reads a model.
struct LoadModelOptions {
  /// Accept a STEP model of which some parts gave no body: the bodies that were read come back
  /// (with result 0) and attributes.missing lists what is missing. By default such a model is
  /// refused with result 3.
  bool partial = false;
  /// Read a STEP file's part names and colours with the kernel's document-aware reader; false reads
  /// it with the plain reader, which gives the same bodies, unit and missing parts without them.
  bool partNames = true;
};

/// LoadModel as `options` say.
VEK_SYSTEM_API vek_long LoadModel(const std::string& utf8Path, std::vector<boost::shared_ptr<IVEKTopolBody>>& bodies,
                                  ModelAttributes& attributes, std::string& error, const LoadModelOptions& options);

/// Writes the bodies to a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension:
/// one body as it is, several as a compound. Returns 0; 3 with a one-line `error` for another
/// extension, no bodies or a file that cannot be written (no partial file is left), 11 for a body
/// that is not the kernel's.
VEK_SYSTEM_API vek_long SaveModel(const std::string& utf8Path,
                                  const std::vector<boost::shared_ptr<IVEKTopolBody>>& bodies, std::string& error);
/// The same written to `out`, in the format of `utf8Path`'s extension (the file the bytes are for, named
/// in messages); the caller opens the file, and checks and closes the stream: 3 when it failed.
VEK_SYSTEM_API vek_long SaveModel(std::ostream& out, const std::string& utf8Path,
                                  const std::vector<boost::shared_ptr<IVEKTopolBody>>& bodies, std::string& error);

}  // namespace VEK_System
