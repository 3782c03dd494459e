// The parts of a STEP file that its reader made no body of. In a damaged file (a point, a face or
// a link of its assembly gone) the kernel's reader drops a part, or instances of one, and still
// reports success: what the file declares is therefore held against what the reader's transfer
// gave for each of its solids and instances. Shared by the plain reader (step_reader.cpp) and the
// document-aware one (step_reader_module.cpp).
#pragma once

#include <string>
#include <vector>

#include <STEPControl_Reader.hxx>

namespace VEK_System {

// A part of which the reader made no body, or fewer than the file places.
struct LostPart {
  std::string name;  // the part's name as the file gives it; empty where it gives none
  std::string what;  // what was lost, and why where the reader said ("its solid #63 gave no shape (...)")
};

// What the file declares and the transfer by `reader` did not give, in the file's order: each solid
// that gave no solid (and surface model that gave no face), then each instance of a part with bodies
// that gave no shape, names no part or is placed by no assembly. Instances of a part that is listed
// itself are not listed again.
std::vector<LostPart> FindLostParts(STEPControl_Reader& reader);

}  // namespace VEK_System
