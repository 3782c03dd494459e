// The plain STEP reader, and the loading of the document-aware one (see system/step_reader.h).
#include "system/step_reader.h"

#include <atomic>
#include <mutex>

#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>

#include "system/reader_messages.h"
#include "system/sibling_module.h"
#include "system/step_file_queries.h"

namespace VEK_System {

namespace {

// Reads STEP files in two ways: ReadStepFile calls an entry point looked up in a separately loaded
// module, while ReadStepShape runs the kernel's reader here. LoadStepReader has to succeed before
// ReadStepFile can read anything. The two share g_entry, which changes once, from null to the
// entry, under the lock.
std::mutex g_loading;
// Read without the lock: a reading child may have been forked while another thread held it.
std::atomic<StepReaderEntry> g_entry{nullptr};

}  // namespace

bool LoadStepReader(std::string& error) {
  std::lock_guard<std::mutex> lock(g_loading);
  if (g_entry.load() != nullptr) return true;
  const auto entry = reinterpret_cast<StepReaderEntry>(
      LoadSiblingModule(VEK_STEP_READER_MODULE, kStepReaderEntry, "the STEP reader module", error));
  // g_entry stays null after a failure, so a later call tries the load again.
  if (entry == nullptr) return false;
  g_entry.store(entry);
  return true;
}

bool ReadStepFile(const std::string& path, TopoDS_Shape& shape, StepPartAttributes& parts, std::string& reason) {
  const StepReaderEntry entry = g_entry.load();
  if (entry == nullptr) {
    reason = "the STEP reader module is not loaded";
    return false;
  }
  return entry(path, shape, parts, reason);
}

bool ReadStepShape(const std::string& path, TopoDS_Shape& shape, StepPartAttributes& parts, std::string& reason) {
  const ScopedReaderMessages messages;
  STEPControl_Reader reader;
  const IFSelect_ReturnStatus status = reader.ReadFile(path.c_str());
  if (status != IFSelect_RetDone) {
    reason = ReadFailure(status, messages.FirstFailure());
    return false;
  }
  reason = RepresentationCycle(reader.StepModel());
  if (!reason.empty()) return false;
  // With no root transferred, shape is left untouched, so the null test below counts on it coming
  // in null.
  if (reader.TransferRoots() > 0) shape = reader.OneShape();
  // Needs the transfer's results, and comes before the null test so that parts.lost is filled even
  // when the read fails there.
  parts.lost = FindLostParts(reader);
  if (shape.IsNull()) {
    reason = NoShapeReason(messages.FirstFailure());
    return false;
  }
  parts.fileLengthUnit = FileLengthUnit(reader);
  return true;
}

}  // namespace VEK_System
