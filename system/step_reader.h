// The kernel's STEP readers: the document-aware one, with the part names, colours and length unit
// of the file, and the plain one, with its length unit only; both with the reasons they fail for.
// The document-aware reader needs the kernel's document libraries, which bring in its whole
// visualisation (X11, image and font libraries): they live in a module of their own
// (step_reader_module.cpp) that is loaded the first time a STEP file is read with names and
// colours, so that a host that reads none does not load them. The plain reader lives in this
// library and gives the same shape.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include "system/step_lost_parts.h"

namespace VEK_System {

// What a STEP file says of a part. (Kept apart from the library's headers: the kernel's document
// headers declare a GUID of their own.)
struct PartAttributes {
  std::string name;  // UTF-8; empty where the file gives none
  bool hasColour = false;
  double colour[3] = {0.0, 0.0, 0.0};  // sRGB, 0 to 1
};

// The names and colours of a STEP file's parts, where their solids and free faces lie in the model.
class StepPartAttributes {
 public:
  void Add(const TopoDS_Shape& placed, const PartAttributes& attributes) {
    entries_.emplace(placed.TShape().get(), Entry{placed.Location().Transformation(), attributes});
  }

  // The attributes of a body that the file's shape falls into: a solid, or a sheet by its first
  // face; none (an empty name, no colour) for a body of no part.
  PartAttributes Find(const TopoDS_Shape& body) const {
    TopoDS_Shape shape = body;
    if (body.ShapeType() != TopAbs_SOLID && body.ShapeType() != TopAbs_FACE) {
      TopExp_Explorer face(body, TopAbs_FACE);
      if (!face.More()) return PartAttributes();
      shape = face.Current();
    }
    const gp_Trsf place = shape.Location().Transformation();
    const auto same = entries_.equal_range(shape.TShape().get());
    for (auto entry = same.first; entry != same.second; ++entry)
      if (SamePlace(entry->second.place, place)) return entry->second.attributes;
    return PartAttributes();
  }

  std::string fileLengthUnit;  // as the file declares it ("millimetre"); empty where it does not
  std::vector<LostPart> lost;  // the parts the reader made no body of (see FindLostParts)

 private:
  struct Entry {
    gp_Trsf place;
    PartAttributes attributes;
  };

  // Two placements are the same where they differ by rounding only: placements composed in
  // another order.
  static bool SamePlace(const gp_Trsf& a, const gp_Trsf& b) {
    for (int row = 1; row <= 3; ++row) {
      for (int column = 1; column <= 4; ++column) {
        const double x = a.Value(row, column);
        const double y = b.Value(row, column);
        if (std::fabs(x - y) > 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)})) return false;
      }
    }
    return true;
  }

  // Under the solid's or face's TShape, which all its instances share.
  std::multimap<const void*, Entry> entries_;
};

// Loads the STEP reader module, once; false with a one-line `error` when it cannot be loaded.
bool LoadStepReader(std::string& error);

// Reads a STEP file into one shape and its parts' attributes, with the parts that gave no body,
// through the module (loaded before). False with a one-line reason ("line 12: Incorrect syntax:
// unexpected end of file", "its shape representations refer to each other in a cycle (#10, #20)")
// when it cannot. The kernel's exceptions pass through.
bool ReadStepFile(const std::string& path, TopoDS_Shape& shape, StepPartAttributes& parts, std::string& reason);

// Reads a STEP file into one shape with the kernel's plain reader: the same shape as ReadStepFile,
// for the same reasons, but of `parts` only the file's length unit and the parts that gave no body.
// Needs no module.
bool ReadStepShape(const std::string& path, TopoDS_Shape& shape, StepPartAttributes& parts, std::string& reason);

// The module's entry point, named kStepReaderEntry, with ReadStepFile's arguments.
using StepReaderEntry = bool (*)(const std::string& path, TopoDS_Shape& shape, StepPartAttributes& parts,
                                 std::string& reason);
constexpr const char* kStepReaderEntry = "vek_read_step_file";

}  // namespace VEK_System
