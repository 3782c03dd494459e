// Kernel bodies from STEP and BREP files.
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>

#include "system/body_bytes.h"
#include "system/body_checks.h"
#include "system/brep_reader.h"
#include "system/kernel_reading.h"
#include "system/model_paths.h"
#include "system/occt_body.h"
#include "system/occt_util.h"
#include "system/quiet_kernel_output.h"
#include "system/step_reader.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

// The body shapes of a model file, checked; none, with a reason, when the reader fails or
// throws, or when a body is damaged. In a reading child the checks use threads of their own.
std::vector<TopoDS_Shape> ReadBodies(const std::string& path, bool step, bool inChild, bool& outOfMemory,
                                     std::string& reason) {
  std::vector<TopoDS_Shape> bodies;
  outOfMemory = false;
  try {
    TopoDS_Shape shape;
    if (!(step ? ReadStepFile(path, shape, reason) : ReadBrepFile(path, shape, reason))) return bodies;
    bodies = occt::SplitIntoBodies(shape);
    if (bodies.empty()) reason = "it holds no solid and no face";
    std::size_t damaged = 0;
    std::string damage;
    if (FindDamagedBody(bodies, inChild, damaged, damage)) {
      bodies.clear();
      reason = "body " + std::to_string(damaged) + " is damaged: " + damage;
    }
  } catch (const Standard_OutOfMemory&) {
    bodies.clear();
    outOfMemory = true;
  } catch (const std::bad_alloc&) {
    bodies.clear();
    outOfMemory = true;
  } catch (const Standard_Failure& failure) {
    bodies.clear();
    reason = std::string("the kernel's reader failed (") + failure.GetMessageString() + ")";
  } catch (const std::exception& failure) {
    bodies.clear();
    reason = std::string("the kernel's reader failed (") + failure.what() + ")";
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

// Opens the file as the reader will, to say why it cannot be read before a reader starts.
bool CheckReadable(const std::string& path, std::uint64_t& size, std::string& reason) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  const bool known = ::fstat(file, &status) == 0;
  const int error = errno;
  ::close(file);
  if (!known) {
    reason = std::strerror(error);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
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
  std::uint64_t fileSize = 0;
  std::string reason;
  if (!CheckReadable(utf8Path, fileSize, reason)) {
    error = "cannot open '" + utf8Path + "': " + reason;
    return VEK_NOT_AVAILABLE;
  }
  const char* const format = step ? "STEP" : "BREP";
  if (fileSize == 0) {
    error = std::string("cannot read ") + format + " file '" + utf8Path + "': the file is empty";
    return VEK_NOT_AVAILABLE;
  }

  // The reader runs apart from the host: isolated, the bodies come back as one kernel byte record.
  std::vector<TopoDS_Shape> shapes;
  std::vector<char> record;
  // Outside the read: a read stopped in process leaves no scope behind to restore the console.
  ScopedQuietKernelOutput quiet;
  const bool read = RunKernelRead(
      [&](std::vector<char>* output, std::string& why) {
        bool outOfMemory = false;
        shapes = ReadBodies(utf8Path, step, output != nullptr, outOfMemory, why);
        // In a child, running out of memory is reported as such.
        if (outOfMemory && output != nullptr) throw std::bad_alloc();
        if (shapes.empty()) return false;
        if (output == nullptr) return true;
        TopoDS_Compound all;
        BRep_Builder builder;
        builder.MakeCompound(all);
        for (const TopoDS_Shape& shape : shapes) builder.Add(all, shape);
        // The record is read back here once, so that the host reads only a record read safely before.
        if (EncodeShape(all, *output) && !DecodeShape(output->data(), output->size()).IsNull()) return true;
        why = "its shapes cannot be written as kernel bytes";
        return false;
      },
      fileSize, step ? kStepFileBudget : kBrepFileBudget, record, reason);
  if (!read) shapes.clear();
  if (read && !record.empty()) {
    shapes.clear();
    if (!DecodeBodies(record, shapes)) {
      shapes.clear();
      reason = "its shapes did not come back whole";
    }
  }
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
