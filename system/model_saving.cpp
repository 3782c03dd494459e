// Kernel bodies written to STEP and BREP files.
#include <cstdio>
#include <exception>
#include <fstream>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TopoDS_Compound.hxx>
#include <XSControl_WorkSession.hxx>

#include "object_model/boost_names.h"
#include "system/model_paths.h"
#include "system/occt_body.h"
#include "system/quiet_kernel_output.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

bool WriteBrep(const TopoDS_Shape& shape, std::ostream& out) {
  BRepTools::Write(shape, out);
  return out.good();
}

// What the writer's Write does with a file name, onto a stream: the model it transferred, with its
// header, in the protocol of its session.
bool WriteStep(const TopoDS_Shape& shape, std::ostream& out) {
  STEPControl_Writer writer;
  if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return false;
  const Handle(StepData_StepModel) model = writer.Model();
  const Handle(StepData_Protocol) protocol = Handle(StepData_Protocol)::DownCast(writer.WS()->Protocol());
  if (model.IsNull() || protocol.IsNull()) return false;
  StepData_StepWriter stepWriter(model);
  stepWriter.SendModel(protocol);
  return stepWriter.Print(out) && out.good();
}

// The shape that stands for the bodies (one body as it is, several as a compound) and whether it goes
// to a STEP file; 0, or the result of bodies or a file name that cannot be written.
vek_long ShapeToSave(const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                     TopoDS_Shape& shape, bool& step, std::string& error) {
  error.clear();
  const std::string extension = LowerExtension(utf8Path);
  step = IsStepExtension(extension);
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
  shape = AsOcctBody(bodies[0])->Shape();
  if (bodies.size() > 1) {
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const shared_ptr<IVEKTopolBody>& body : bodies) builder.Add(compound, AsOcctBody(body)->Shape());
    shape = compound;
  }
  return VEK_OK;
}

bool WriteShape(const TopoDS_Shape& shape, bool step, std::ostream& out) {
  try {
    ScopedQuietKernelOutput quiet;
    return step ? WriteStep(shape, out) : WriteBrep(shape, out);
  } catch (const Standard_Failure&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

vek_long SaveModel(std::ostream& out, const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                   std::string& error) {
  TopoDS_Shape shape;
  bool step = false;
  if (const vek_long checked = ShapeToSave(utf8Path, bodies, shape, step, error)) return checked;
  if (!WriteShape(shape, step, out)) {
    error = "cannot write '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  return VEK_OK;
}

vek_long SaveModel(const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                   std::string& error) {
  TopoDS_Shape shape;
  bool step = false;
  if (const vek_long checked = ShapeToSave(utf8Path, bodies, shape, step, error)) return checked;
  std::ofstream out(utf8Path, std::ios::binary | std::ios::trunc);
  bool written = out && WriteShape(shape, step, out);
  out.close();
  written = written && !out.fail();
  if (!written) {
    // A partly written file is no model: leave none behind.
    std::remove(utf8Path.c_str());
    error = "cannot write '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  return VEK_OK;
}

}  // namespace VEK_System
