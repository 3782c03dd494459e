// Kernel bodies from STEP and BREP files.
#include <exception>
#include <filesystem>
#include <fstream>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>

#include "system/model_paths.h"
#include "system/occt_body.h"
#include "system/occt_util.h"
#include "system/quiet_kernel_output.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {


TopoDS_Shape ReadStep(const std::string& path) {
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return TopoDS_Shape();
  if (reader.TransferRoots() == 0) return TopoDS_Shape();
  return reader.OneShape();
}

TopoDS_Shape ReadBrep(const std::string& path) {
  TopoDS_Shape shape;
  BRep_Builder builder;
  if (!BRepTools::Read(shape, path.c_str(), builder)) return TopoDS_Shape();
  return shape;
}

}  // namespace

vek_long LoadModel(const std::string& utf8Path, std::vector<shared_ptr<IVEKTopolBody>>& bodies, std::string& error) {
  bodies.clear();
  error.clear();
  const std::string extension = LowerExtension(utf8Path);
  const bool step = IsStepExtension(extension);
  const bool brep = IsBrepExtension(extension);
  if (!step && !brep) {
    error = "unsupported model file '" + utf8Path + "' (expected .step, .stp, .brep or .brp)";
    return VEK_NOT_AVAILABLE;
  }
  std::error_code status;
  if (!std::filesystem::is_regular_file(utf8Path, status) || !std::ifstream(utf8Path, std::ios::binary)) {
    error = "cannot open '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }

  const char* const format = step ? "STEP" : "BREP";
  TopoDS_Shape shape;
  try {
    ScopedQuietKernelOutput quiet;
    shape = step ? ReadStep(utf8Path) : ReadBrep(utf8Path);
  } catch (const Standard_Failure&) {
    shape.Nullify();
  } catch (const std::exception&) {
    shape.Nullify();
  }
  if (shape.IsNull()) {
    error = std::string("cannot read ") + format + " file '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }

  std::vector<shared_ptr<IVEKTopolBody>> loaded;
  occt::Guarded([&] {
    for (const TopoDS_Shape& piece : occt::SplitIntoBodies(shape)) loaded.push_back(MakeOcctBody(piece));
    return vek_long(VEK_OK);
  });
  if (loaded.empty()) {
    error = "no solid or sheet in '" + utf8Path + "'";
    return VEK_NOT_AVAILABLE;
  }
  bodies.swap(loaded);
  return VEK_OK;
}

}  // namespace VEK_System
