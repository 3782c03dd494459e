// STEP and BREP files of kernel bodies.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>

#include "system/occt_body.h"
#include "system/occt_util.h"
#include "system/quiet_kernel_output.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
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
  const bool step = extension == ".step" || extension == ".stp";
  const bool brep = extension == ".brep" || extension == ".brp";
  if (!step && !brep) {
    error = "unsupported model file '" + utf8Path + "' (expected .step, .stp, .brep or .brp)";
    return VEK_NOT_AVAILABLE;
  }
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    const COcctBody* occt = AsOcctBody(body);
    if (occt == nullptr) {
      error = "a body of another kernel cannot be written to '" + utf8Path + "'";
      return VEK_INVALID_ARGUMENT;
    }
    builder.Add(compound, occt->Shape());
  }
  bool written = false;
  occt::Guarded([&] {
    ScopedQuietKernelOutput quiet;
    written = step ? WriteStep(compound, utf8Path) : BRepTools::Write(compound, utf8Path.c_str());
    return vek_long(VEK_OK);
  });
  if (!written) {
    error = "cannot write '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  return VEK_OK;
}

}  // namespace VEK_System
