#include "system/step_reader.h"

#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>

#include "system/reader_messages.h"

namespace VEK_System {

bool ReadStepFile(const std::string& path, TopoDS_Shape& shape, std::string& reason) {
  const ScopedReaderMessages messages;
  STEPControl_Reader reader;
  const IFSelect_ReturnStatus status = reader.ReadFile(path.c_str());
  if (status != IFSelect_RetDone) {
    reason = !messages.FirstFailure().empty() ? messages.FirstFailure()
             : status == IFSelect_RetVoid     ? "it holds no STEP data"
                                              : "the STEP reader cannot make sense of it";
    return false;
  }
  if (reader.TransferRoots() > 0) shape = reader.OneShape();
  if (shape.IsNull()) {
    reason = "none of its entities gives a shape";
    if (!messages.FirstFailure().empty()) reason += " (" + messages.FirstFailure() + ")";
    return false;
  }
  return true;
}

}  // namespace VEK_System
