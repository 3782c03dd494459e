// Kernel bodies from STEP and BREP files.
#include <algorithm>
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
#include <UnitsMethods.hxx>

#include "object_model/boost_names.h"
#include "system/body_bytes.h"
#include "system/body_checks.h"
#include "system/brep_reader.h"
#include "system/kernel_builders.h"
#include "system/kernel_reading.h"
#include "system/model_attributes_record.h"
#include "system/model_paths.h"
#include "system/occt_body.h"
#include "system/occt_util.h"
#include "system/quiet_kernel_output.h"
#include "system/step_reader.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

// The bodies of a model file and what the file says of them.
struct ModelRead {
  std::vector<TopoDS_Shape> bodies;
  ModelAttributes attributes;
};

// A body's number, and its name where it has one: "body 3 ('bolt')".
std::string BodyLabel(std::size_t index, const ModelAttributes& attributes) {
  std::string label = "body " + std::to_string(index);
  if (index < attributes.bodies.size() && !attributes.bodies[index].name.empty())
    label += " ('" + attributes.bodies[index].name + "')";
  return label;
}

// The bodies of a model file, checked, with their attributes (of a STEP file's parts only
// `withParts`); none, with a reason, when the reader fails or throws, or when a body is damaged. In
// a reading child the checks use threads of their own.
ModelRead ReadBodies(const std::string& path, bool step, bool withParts, bool inChild, bool& outOfMemory,
                     std::string& reason) {
  ModelRead model;
  outOfMemory = false;
  try {
    TopoDS_Shape shape;
    StepPartAttributes parts;
    const bool read = !step       ? ReadBrepFile(path, shape, reason)
                      : withParts ? ReadStepFile(path, shape, parts, reason)
                                  : ReadStepShape(path, shape, parts, reason);
    if (!read) return model;
    model.bodies = occt::SplitIntoBodies(shape);
    if (model.bodies.empty()) reason = "it holds no solid and no face";
    for (const LostPart& lost : parts.lost) model.attributes.missing.push_back({lost.name, lost.what});
    for (const TopoDS_Shape& body : model.bodies) {
      const PartAttributes part = parts.Find(body);
      ModelBodyAttributes attributes;
      attributes.name = part.name;
      attributes.hasColour = part.hasColour;
      std::copy(part.colour, part.colour + 3, attributes.colour.begin());
      model.attributes.bodies.push_back(attributes);
    }
    if (step) {
      // The reader converts every length to the kernel's unit.
      const double unit = UnitsMethods::GetCasCadeLengthUnit();  // in millimetres
      model.attributes.lengthUnit = UnitsMethods::DumpLengthUnit(unit);
      model.attributes.metresPerUnit = unit / 1000.0;
      model.attributes.fileLengthUnit = parts.fileLengthUnit;
    }
    std::size_t damaged = 0;
    std::string damage;
    if (FindDamagedBody(model.bodies, inChild, damaged, damage)) {
      reason = BodyLabel(damaged, model.attributes) + " is damaged: " + damage;
      model = ModelRead();
    }
  } catch (const Standard_OutOfMemory&) {
    model = ModelRead();
    outOfMemory = true;
  } catch (const std::bad_alloc&) {
    model = ModelRead();
    outOfMemory = true;
  } catch (const Standard_Failure& failure) {
    model = ModelRead();
    reason = std::string("the kernel's reader failed (") + failure.GetMessageString() + ")";
  } catch (const std::exception& failure) {
    model = ModelRead();
    reason = std::string("the kernel's reader failed (") + failure.what() + ")";
  }
  return model;
}

// The bodies in one compound, so that bodies sharing a shape (instances) share it in its bytes.
TopoDS_Compound CompoundOf(const std::vector<TopoDS_Shape>& bodies) {
  TopoDS_Compound all;
  BRep_Builder builder;
  builder.MakeCompound(all);
  for (const TopoDS_Shape& shape : bodies) builder.Add(all, shape);
  return all;
}

// The bodies of the record that an isolated read sent back: one compound of them all, so that
// bodies sharing a shape (instances) still share it here.
bool DecodeBodies(const char* record, std::size_t size, std::vector<TopoDS_Shape>& shapes) {
  if (size == 0) return false;
  const TopoDS_Shape all = DecodeShape(record, size);
  if (all.IsNull()) return false;
  for (TopoDS_Iterator piece(all); piece.More(); piece.Next()) shapes.push_back(piece.Value());
  return !shapes.empty();
}

// Opens the file as the reader will, to say why it cannot be read before a reader starts. Not
// waiting for a pipe's writer: a pipe opens at once, and is then refused as no regular file.
bool CheckReadable(const std::string& path, std::uint64_t& size, std::string& reason) {
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// The read itself, in a reading child or here: the bodies into `model` and, in a child, into
// `output` as one kernel byte record of them all followed by their attributes.
bool ReadInto(const std::string& path, bool step, bool withParts, std::vector<char>* output, ModelRead& model,
              std::string& why) {
  bool outOfMemory = false;
  model = ReadBodies(path, step, withParts, output != nullptr, outOfMemory, why);
  // In a child, running out of memory is reported as such.
  if (outOfMemory && output != nullptr) throw std::bad_alloc();
  if (model.bodies.empty()) return false;
  if (output == nullptr) return true;
  const TopoDS_Compound all = CompoundOf(model.bodies);
  // The record is read back here once, so that the host reads only a record read safely before.
  if (!EncodeShape(all, *output) || DecodeShape(output->data(), output->size()).IsNull()) {
    why = "its shapes cannot be written as kernel bytes";
    return false;
  }
  EncodeAttributes(model.attributes, *output);
  return true;
}

// Reads the model apart from the host as the reading settings say (see RunKernelRead); false, with
// no bodies and a reason, when it cannot.
bool ReadModel(const std::string& path, bool step, bool withParts, std::uint64_t fileSize, ModelRead& model,
               std::string& reason) {
  std::vector<char> record;
  const bool read = RunKernelRead(
      [&](std::vector<char>* output, std::string& why) { return ReadInto(path, step, withParts, output, model, why); },
      fileSize, step ? kStepFileBudget : kBrepFileBudget, record, reason);
  if (read && record.empty()) {
    // Read here: the shapes go through the kernel's bytes as those of an isolated read do, so that
    // both give the very same shapes (an instance's chain of locations comes back as one) and the
    // same bytes when they are stored.
    std::vector<char> bytes;
    std::vector<TopoDS_Shape> shapes;
    if (!EncodeShape(CompoundOf(model.bodies), bytes) || !DecodeBodies(bytes.data(), bytes.size(), shapes) ||
        shapes.size() != model.bodies.size()) {
      model = ModelRead();
      reason = "its shapes cannot be written as kernel bytes";
      return false;
    }
    model.bodies.swap(shapes);
    return true;
  }
  model = ModelRead();
  if (!read) return false;
  const std::size_t shapesSize = RecordSize(record.data(), record.size());
  if (!DecodeBodies(record.data(), shapesSize, model.bodies) ||
      !DecodeAttributes(record.data() + shapesSize, record.size() - shapesSize, model.bodies.size(),
                        model.attributes)) {
    model = ModelRead();
    reason = "its shapes did not come back whole";
    return false;
  }
  return true;
}

// Why a model with missing parts is refused: the first of them, and how many more there are.
std::string MissingPartsReason(const std::vector<ModelMissingPart>& missing) {
  const ModelMissingPart& first = missing.front();
  std::string reason =
      (first.name.empty() ? std::string("a part") : "part '" + first.name + "'") + " is missing: " + first.what;
  if (missing.size() > 1) reason += " (and " + std::to_string(missing.size() - 1) + " more missing)";
  return reason;
}

// LoadModel, with the names and colours of a STEP file's parts only `options.partNames`.
vek_long LoadModelFile(const std::string& utf8Path, const LoadModelOptions& options,
                       std::vector<shared_ptr<IVEKTopolBody>>& bodies, ModelAttributes& attributes,
                       std::string& error) {
  const bool withParts = options.partNames;
  bodies.clear();
  attributes = ModelAttributes();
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
  if (fileSize == 0) reason = "the file is empty";
  // The reading child finds the STEP reader loaded, and the kernel's builders, with which it splits
  // free faces into bodies: a child forked from threads loads no library itself.
  if (step && withParts && reason.empty()) LoadStepReader(reason);
  if (reason.empty() && GetKernelReading().mode != eVEKKernelReadingInProcess) {
    try {
      Builders();
    } catch (const Standard_Failure& failure) {
      reason = failure.GetMessageString();
    }
  }
  if (!reason.empty()) {
    error = std::string("cannot read ") + format + " file '" + utf8Path + "': " + reason;
    return VEK_NOT_AVAILABLE;
  }

  ModelRead model;
  {
    // Outside the read: a read stopped in process leaves no scope behind to restore the console.
    ScopedQuietKernelOutput quiet;
    ReadModel(utf8Path, step, withParts, fileSize, model, reason);
  }
  if (model.bodies.empty()) {
    error = std::string("cannot read ") + format + " file '" + utf8Path + "'";
    if (!reason.empty()) error += ": " + reason;
    return VEK_NOT_AVAILABLE;
  }
  // The reader gives what it could read of a damaged file as if it were the whole model.
  if (!model.attributes.missing.empty() && !options.partial) {
    error = std::string("cannot read ") + format + " file '" + utf8Path +
            "': " + OneLine(MissingPartsReason(model.attributes.missing));
    attributes.missing = model.attributes.missing;
    return VEK_NOT_AVAILABLE;
  }

  std::vector<shared_ptr<IVEKTopolBody>> loaded;
  for (const TopoDS_Shape& shape : model.bodies) loaded.push_back(MakeOcctBody(shape));
  bodies.swap(loaded);
  attributes = model.attributes;
  return VEK_OK;
}

}  // namespace

// Without attributes, a STEP file is read without its parts' names and colours: the plain reader
// gives the same bodies without loading the document libraries.
vek_long LoadModel(const std::string& utf8Path, std::vector<shared_ptr<IVEKTopolBody>>& bodies, std::string& error) {
  ModelAttributes unused;
  LoadModelOptions options;
  options.partNames = false;
  return LoadModelFile(utf8Path, options, bodies, unused, error);
}

vek_long LoadModel(const std::string& utf8Path, std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                   ModelAttributes& attributes, std::string& error) {
  return LoadModelFile(utf8Path, LoadModelOptions(), bodies, attributes, error);
}

vek_long LoadModel(const std::string& utf8Path, std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                   ModelAttributes& attributes, std::string& error, const LoadModelOptions& options) {
  return LoadModelFile(utf8Path, options, bodies, attributes, error);
}

}  // namespace VEK_System
