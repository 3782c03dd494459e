// STEP and BREP files from kernel bodies.
#include <exception>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_StepModelType.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>

#include "system/model_format.h"
#include "system/occt_body.h"
#include "system/quiet_occt.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

bool WriteStep(const TopoDS_Shape& shape, const std::string& path) {
  STEPControl_Writer writer;
  if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return false;
  return writer.Write(path.c_str()) == IFSelect_RetDone;
}

bool WriteBrep(const TopoDS_Shape& shape, const std::string& path) {
  return BRepTools::Write(shape, path.c_str());
}

}  // namespace

vek_long SaveModel(const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                   std::string& error) {
  error.clear();
  const ModelFormat format = FormatOfPath(utf8Path);
  if (format == ModelFormat::kUnknown) {
    error = "unsupported model file '" + utf8Path + "' (expected .step, .stp, .brep or .brp)";
    return VEK_NOT_AVAILABLE;
  }
  if (bodies.empty()) {
    error = "no bodies to write to '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  BRep_Builder builder;
  TopoDS_Compound all;
  builder.MakeCompound(all);
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    const COcctBody* occtBody = AsOcctBody(body);
    if (occtBody == nullptr) {
      error = "a body for '" + utf8Path + "' is missing or not this kernel's";
      return VEK_NOT_AVAILABLE;
    }
    builder.Add(all, occtBody->Shape());
  }
  bool written = false;
  try {
    occt::ScopedQuietOcct quiet;
    written = format == ModelFormat::kStep ? WriteStep(all, utf8Path) : WriteBrep(all, utf8Path);
  } catch (const Standard_Failure&) {
    written = false;
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    error = std::string("cannot write ") + (format == ModelFormat::kStep ? "STEP" : "BREP") + " file '" + utf8Path +
            "'";
    return VEK_NOT_AVAILABLE;
  }
  return VEK_OK;
}

}  // namespace VEK_System
