// The enumeration of one assembly on its fast paths (the unions' history, the Boolean shortcuts)
// and on the described path (the overlap search with a common Boolean for every pair, the kernel's
// general Boolean for every operation), and what tells them apart.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/enumeration/differential/assembly.h"

namespace vek_differential {

// A face entry as a host sees it, with what places it in space.
struct EntryView {
  vek_long number = -1;
  std::size_t record = 0;
  bool isRecordFace = false;
  vek_long key = -1;
  vek_long attribute = -1;
  std::vector<vek_long> links;
  bool inputFace = false;  // a piece entered as the input face itself
  double area = 0.0;       // of its kernel face
  double meshArea = 0.0;   // of its stored triangles
  Point3 centroid{};       // of its stored triangles
};

struct RecordView {
  vek_long kind = -1;
  bool suspect = false;  // the kernel doubted a Boolean that made it
  std::size_t bodies = 0;
  std::size_t faces = 0;  // of its bodies
  double volume = 0.0;
  // Record 0's domain remainder: the domain box without the record's bodies.
  std::size_t remainderBodies = 0;
  std::size_t remainderFaces = 0;
  double remainderVolume = 0.0;
  bool unionOfInputs = false;  // the first record, of kind 0: the union of its group's solids as they are
  bool allSolids = false;      // and its group holds every solid of the model
  // Of the first record of kind 0: the largest volume of a solid of its group, and the volume of
  // all the solids it unites (those of the kind-0 groups after it too).
  double largestInput = 0.0, inputsTogether = 0.0;
};

struct PathOutcome {
  vek_long result = -1;
  double size = 1.0;  // of the model: the diagonal of its box
  double enclosingDomain = 0.0;
  double seconds = 0.0;
  std::vector<RecordView> records;
  std::vector<EntryView> entries;  // by face number
};

// Runs the enumeration of the assembly on its fast paths or on the described path, with `threads`.
PathOutcome RunPath(const AssemblySpec& assembly, bool fast, int threads = 1);

// What sets the fast path's outcome apart from the described path's: one line per difference.
// Pieces that the fast path enters as the input face itself where the described path enters a new
// piece body of nearly the input face's area are sound and counted in `wholeInputFaces`.
std::vector<std::string> Compare(const PathOutcome& fast, const PathOutcome& described, std::size_t& wholeInputFaces);

// Volumes that no Boolean done right gives: a first record of kind 0 smaller than its largest solid
// or larger than the solids it unites together; a domain remainder that does not fill the domain
// with its record's bodies. The kernel's Boolean fails so now and then on solids that touch along a line,
// not even the same way in every run.
std::vector<std::string> CheckVolumes(const PathOutcome& outcome);

// What must hold of any path's outcome: triangles that cover their faces, links that agree both
// ways, and every face of a union of all
// solids covered by the pieces linked with it at least once, and exactly once where no two solids
// share volume.
std::vector<std::string> CheckInvariants(const AssemblySpec& assembly, const PathOutcome& outcome);

struct CaseOutcome {
  std::vector<std::string> differences;  // empty: the paths agree
  // Invariants the described path breaks: the kernel got it wrong, and the fast path is held
  // against the invariants alone.
  std::vector<std::string> describedBroken;
  // Volumes that a path's Booleans got wrong, or records the kernel marked suspect: nothing is
  // compared.
  std::vector<std::string> wrongVolumes;
  // The differences of paths of which one, run again, gave another result: the kernel's general
  // Boolean is not always the same for the same solids.
  std::vector<std::string> unstable;
  std::size_t wholeInputFaces = 0;
  double fastSeconds = 0.0, describedSeconds = 0.0;
  std::size_t entries = 0;
};

// Both paths of one assembly, compared, and the fast path's invariants.
CaseOutcome RunCase(const AssemblySpec& assembly, int fastThreads = 1);

// The smallest assembly left by taking solids away one at a time while `fails` still holds.
AssemblySpec Shrink(const AssemblySpec& assembly, const std::function<bool(const AssemblySpec&)>& fails);

}  // namespace vek_differential
