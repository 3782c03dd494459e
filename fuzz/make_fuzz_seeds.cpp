// Writes the seed corpora of the fuzz targets, one folder per target, from bodies made here:
//   make_fuzz_seeds DIRECTORY
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <BRepTools.hxx>
#include <BinTools.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Shape.hxx>

#include "object_model/boost_names.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Bytes(const vek_shared_array<char>& array) { return std::string(array.begin(), array.end()); }

template <class T>
vek_shared_array<T> Array(const std::vector<T>& values) {
  vek_shared_array<T> out;
  out.resize(values.size());
  std::copy(values.begin(), values.end(), out.begin());
  return out;
}

// One kernel body and the name its seed files start with.
struct Sample {
  std::string name;
  shared_ptr<IVEKTopolBody> kernel;
};

// The order matters: index 0 is the box that gets cut and index 1 the cylinder that cuts it.
std::vector<Sample> Samples() {
  const double origin[3] = {0, 0, 0};
  const double corner[3] = {2, 1, 1};
  const double z[3] = {0, 0, 1};
  std::vector<Sample> samples = {{"box", VEK_System::MakeBox(origin, corner)},
                                 {"cylinder", VEK_System::MakeCylinder(origin, z, 1, 2)},
                                 {"sphere", VEK_System::MakeSphere(origin, 1)},
                                 {"cone", VEK_System::MakeCone(origin, z, 1, 0.5, 2)}};
  vek_shared_array<shared_ptr<IVEKTopolBody>> tools = Array(std::vector<shared_ptr<IVEKTopolBody>>{samples[1].kernel});
  vek_long error = 0;
  vek_shared_array<shared_ptr<IVEKTopolBody>> drilled;
  // The fifth sample is added only when the cut succeeds and leaves one body; otherwise the list
  // stays at four.
  if (samples[0].kernel->Boolean(eVEKBooleanSubtract, tools, error, drilled) == VEK_OK && drilled.size() == 1)
    samples.push_back({"drilled_box", drilled[0]});
  return samples;
}

// A database of one geometry per sample with a few triangles per face.
std::string DatabaseFile(const std::vector<Sample>& samples, const fs::path& path) {
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  shared_ptr<IVEKGeometryDatabaseConverter> converter;
  // The any carries the address of converter, which lets GetInterface fill in the handle that
  // matches its type.
  boost::any target = &converter;
  db->GetInterface(target);
  std::vector<shared_ptr<IVEKBody>> bodies;
  std::vector<vek_shared_array<GUID>> groups;
  for (const Sample& sample : samples) {
    bodies.push_back(VEK_Geometry::Instance(sample.kernel, guid_utils::CreateUUID()));
    GUID id;
    // The GUID is read back because a kernel body that is already registered keeps its old one and
    // ignores the one passed in.
    bodies.back()->GetGUID(id);
    groups.push_back(Array(std::vector<GUID>{id}));
  }
  converter->SetPrimaryBodies(Array(bodies));
  const double box[6] = {-1, -1, -1, 2, 2, 2};
  converter->SetBox(box);
  converter->SetBodyGroups(Array(groups));
  // Running face number over all bodies, also passed as the face key. The box's six faces take 0
  // to 5, so the cylinder starts at 6.
  vek_long number = 0;
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
    samples[b].kernel->GetFaces(faces);
    std::vector<vek_long> numbers;
    // AddGeometry needs the record's face numbers before the faces are added, so they are worked
    // out here without moving number; the loop below advances it.
    for (std::size_t f = 0; f < faces.size(); ++f) numbers.push_back(number + static_cast<vek_long>(f));
    converter->AddGeometry(groups[b], Array(std::vector<shared_ptr<IVEKBody>>{bodies[b]}),
                           Array(std::vector<shared_ptr<IVEKBody>>{bodies[b]}), static_cast<vek_long>(b),
                           guid_utils::CreateUUID(), 0.01, number, Array(numbers));
    for (std::size_t f = 0; f < faces.size(); ++f, ++number) {
      // Two triangles of 24 floats make 48 values, all 0.5: the block has the right size, but its
      // triangles have no area.
      std::vector<float> block(24 * 2, 0.5f);
      // Each face is linked with the one before it, such as face 7 with 6. Face 0 has none before
      // it and takes 1.
      converter->AddFace(bodies[b], faces[f], number, number, 2, static_cast<vek_long>(b), Array(block),
                         Array(std::vector<vek_long>{number == 0 ? 1 : number - 1}));
    }
  }
  const std::wstring wide = VEKUtf8ToWide(path.string());
  db->SaveToFile(wide.c_str());
  // The file is left in place; main reuses the path for the next database and removes it after the
  // last.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The OCCT shape behind the kernel's bytes (BinTools data after a 16-byte header).
TopoDS_Shape ShapeOf(const std::string& kernelBytes) {
  TopoDS_Shape shape;
  // Data of 16 bytes or less has no shape after the header, so the null shape is returned.
  if (kernelBytes.size() <= 16) return shape;
  std::istringstream in(kernelBytes.substr(16), std::ios::binary);
  BinTools::Read(shape, in);
  return shape;
}

std::string BrepText(const TopoDS_Shape& shape) {
  std::ostringstream out;
  BRepTools::Write(shape, out);
  return out.str();
}

std::string StepText(const TopoDS_Shape& shape, const fs::path& scratch) {
  STEPControl_Writer writer;
  // A failed transfer or write gives an empty string, so the seed then holds just its mode byte.
  if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return std::string();
  if (writer.Write(scratch.string().c_str()) != IFSelect_RetDone) return std::string();
  std::ifstream in(scratch, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(scratch);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const fs::path root(argv[1]);
  Message::DefaultMessenger()->ChangePrinters().Clear();  // the STEP writer's reports
  for (const char* target : {"body_record", "kernel_bytes", "database_file", "model_loading"})
    fs::create_directories(root / target);

  const std::vector<Sample> samples = Samples();
  for (const Sample& sample : samples) {
    const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(sample.kernel, guid_utils::CreateUUID());
    vek_shared_array<char> record;
    body->SaveToArray(record);
    Write(root / "body_record" / sample.name, Bytes(record));

    vek_shared_array<char> kernelBytes;
    sample.kernel->SaveToArray(kernelBytes);
    // Mode byte 1: the record as it is; mode byte 0: the BRep data behind a header made by the target.
    Write(root / "kernel_bytes" / (sample.name + "_record"), "\x01" + Bytes(kernelBytes));
    // The target builds its own 16-byte header of four 4-byte fields, so the stored one is cut
    // off. The zero byte needs the count constructor, since a "\0" literal would convert to an
    // empty string.
    Write(root / "kernel_bytes" / (sample.name + "_data"), std::string(1, '\0') + Bytes(kernelBytes).substr(16));

    const TopoDS_Shape shape = ShapeOf(Bytes(kernelBytes));
    // Mode byte 0: STEP; 1: BREP.
    Write(root / "model_loading" / (sample.name + "_brep"), "\x01" + BrepText(shape));
    if (sample.name == "box" || sample.name == "drilled_box") {
      // Mode byte 0: read by the plain reader; 2: with the parts' attributes, by the document-aware one.
      const std::string step = StepText(shape, root / "scratch.step");
      Write(root / "model_loading" / (sample.name + "_step"), std::string(1, '\0') + step);
      // 2 is even, which picks STEP, and has the second bit set, which asks for the attributes.
      Write(root / "model_loading" / (sample.name + "_step_attributes"), std::string(1, '\2') + step);
    }
  }
  // As long as a record header, with every field zero and no kernel bytes behind it.
  Write(root / "body_record" / "empty_record", std::string(24, '\0'));

  const fs::path scratch = root / "scratch.vekdb";
  Write(root / "database_file" / "samples", DatabaseFile(samples, scratch));
  // With no samples both loops are skipped, which leaves a database without geometry records.
  Write(root / "database_file" / "empty", DatabaseFile({}, scratch));
  fs::remove(scratch);
  return 0;
}
