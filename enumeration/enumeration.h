// The enumeration: the stored input of a database turned into geometry records, reusing the
// leading records that still match their groups and building the rest with their face data.
#pragma once

#include <exception>

#include "vek/object_model.h"

namespace vek {

struct DatabaseParts;

// What a running enumeration tells its caller, as it happens, on the calling thread. The database
// turns these into the host's two callbacks; vekgeom reads them directly.
class EnumerationEvents {
 public:
  virtual ~EnumerationEvents() = default;
  // How far the face data of the record being built is, 0 to 99 (one value per input face).
  virtual void Progress(vek_long percent) { (void)percent; }
  // A text for the user: a record's message text, a failed Boolean, a failure of the enumeration.
  virtual void Message(const wchar_t* text) { (void)text; }
  // Record `index` still matches its group and is kept with its face data.
  virtual void RecordReused(vek_long index) { (void)index; }
  // The bodies of record `index` were built, out of `groupCount` groups.
  virtual void RecordBuilt(vek_long index, vek_long groupCount) {
    (void)index;
    (void)groupCount;
  }
  // The face data of record `index` is being built.
  virtual void FaceDataStarted(vek_long index) { (void)index; }
};

// Thrown by an event to stop the enumeration at its caller's wish (a callback of the caller's that
// wants no more): no failure of the enumeration, so nothing is logged or reported of it.
class EnumerationStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the enumeration was stopped by its caller"; }
};

// How an enumeration may go about its work; the records and the face table come out the same.
struct EnumerationOptions {
  // Let the kernel's history of each record's union resolve the overlaps of the input faces it
  // knows of, instead of searching for every one with a Boolean.
  bool useFaceHistory = true;
};

// Runs one enumeration of `parts.nextInput`. Nothing is thrown: an exception ends the
// enumeration, is logged and reported as a message, and the result is its code (6 for an
// allocation failure, a stream's code, else 3); only whole records stay then. An event that throws
// EnumerationStopped ends it the same way with 3, but nothing is logged or reported. 11 without
// running for a stored domain box that is not finite or is inverted.
vek_long RunEnumeration(DatabaseParts& parts, EnumerationEvents& events,
                        const EnumerationOptions& options = EnumerationOptions());

}  // namespace vek
