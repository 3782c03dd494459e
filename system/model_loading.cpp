// Kernel bodies from STEP and BREP files.
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>

#include "object_model/boost_names.h"
#include "system/body_bytes.h"
#include "system/kernel_reading.h"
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

// The body shapes of a model file; none when the reader fails or throws.
std::vector<TopoDS_Shape> ReadBodies(const std::string& path, bool step, bool& outOfMemory) {
  std::vector<TopoDS_Shape> bodies;
  outOfMemory = false;
  try {
    const TopoDS_Shape shape = step ? ReadStep(path) : ReadBrep(path);
    if (!shape.IsNull()) bodies = occt::SplitIntoBodies(shape);
  } catch (const Standard_OutOfMemory&) {
    bodies.clear();
    outOfMemory = true;
  } catch (const std::bad_alloc&) {
    bodies.clear();
    outOfMemory = true;
  } catch (const Standard_Failure&) {
    bodies.clear();
  } catch (const std::exception&) {
    bodies.clear();
  }
  return bodies;
}

// The bodies of the record that an isolated read sent back: one compound of them all, so that
// bodies sharing a shape (instances) still share it here.
bool DecodeBodies(const std::vector<char>& record, std::vector<TopoDS_Shape>& shapes) {
  if (RecordSize(record.data(), record.size()) != record.size()) return false;
  const TopoDS_Shape all = DecodeShape(record.data(), record.size());
  if (all.IsNull()) return false;
  for (TopoDS_Iterator piece(all); piece.More(); piece.Next()) shapes.push_back(piece.Value());
  return !shapes.empty();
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
  const std::uintmax_t fileSize = std::filesystem::file_size(utf8Path, status);

  // The reader runs apart from the host: isolated, the bodies come back as one kernel byte record.
  std::vector<TopoDS_Shape> shapes;
  std::vector<char> record;
  std::string reason;
  // Outside the read: a read stopped in process leaves no scope behind to restore the console.
  ScopedQuietKernelOutput quiet;
  const bool read = RunKernelRead(
      [&](std::vector<char>* output) {
        bool outOfMemory = false;
        shapes = ReadBodies(utf8Path, step, outOfMemory);
        // In a child, running out of memory is reported as such.
        if (outOfMemory && output != nullptr) throw std::bad_alloc();
        if (shapes.empty()) return false;
        if (output == nullptr) return true;
        TopoDS_Compound all;
        BRep_Builder builder;
        builder.MakeCompound(all);
        for (const TopoDS_Shape& shape : shapes) builder.Add(all, shape);
        // The record is read back here once, so that the host reads only a record read safely before.
        return EncodeShape(all, *output) && !DecodeShape(output->data(), output->size()).IsNull();
      },
      status ? 0 : static_cast<std::uint64_t>(fileSize), kModelFileBudget, record, reason);
  if (!read) shapes.clear();
  if (read && !record.empty()) {
    shapes.clear();
    if (!DecodeBodies(record, shapes)) {
      shapes.clear();
      reason = "its shapes did not come back whole";
    }
  }
  const char* const format = step ? "STEP" : "BREP";
  if (shapes.empty()) {
    error = std::string("cannot read ") + format + " file '" + utf8Path + "'";
    if (!reason.empty()) error += ": " + reason;
    return VEK_NOT_AVAILABLE;
  }

  std::vector<shared_ptr<IVEKTopolBody>> loaded;
  for (const TopoDS_Shape& shape : shapes) loaded.push_back(MakeOcctBody(shape));
  bodies.swap(loaded);
  return VEK_OK;
}

}  // namespace VEK_System
