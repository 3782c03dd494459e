// Kernel bodies written to STEP and BREP files.
#include <cstdio>
#include <exception>
#include <fstream>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>

#include "object_model/boost_names.h"
#include "system/model_paths.h"
#include "system/occt_body.h"
#include "system/quiet_kernel_output.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

bool WriteBrep(const TopoDS_Shape& shape, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  BRepTools::Write(shape, out);
  out.close();
  return !out.fail();
}

bool WriteStep(const TopoDS_Shape& shape, const std::string& path) {
  STEPControl_Writer writer;
  if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return false;
  return writer.Write(path.c_str()) == IFSelect_RetDone;
}

}  // namespace

vek_long SaveModel(const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                   std::string& error) {
  error.clear();
  const std::string extension = LowerExtension(utf8Path);
  const bool step = IsStepExtension(extension);
  if (!step && !IsBrepExtension(extension)) {
    error = "unsupported model file '" + utf8Path + "' (expected .step, .stp, .brep or .brp)";
    return VEK_NOT_AVAILABLE;
  }
  if (bodies.empty()) {
    error = "no bodies to write to '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    if (AsOcctBody(body) == nullptr) {
      error = "cannot write '" + utf8Path + "': a body is not the kernel's own";
      return VEK_INVALID_ARGUMENT;
    }
  }
  // One body is written as it is, several as a compound.
  TopoDS_Shape shape = AsOcctBody(bodies[0])->Shape();
  if (bodies.size() > 1) {
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const shared_ptr<IVEKTopolBody>& body : bodies) builder.Add(compound, AsOcctBody(body)->Shape());
    shape = compound;
  }
  bool written = false;
  try {
    ScopedQuietKernelOutput quiet;
    written = step ? WriteStep(shape, utf8Path) : WriteBrep(shape, utf8Path);
  } catch (const Standard_Failure&) {
    written = false;
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    // A partly written file is no model: leave none behind.
    std::remove(utf8Path.c_str());
    error = "cannot write '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  return VEK_OK;
}

}  // namespace VEK_System
