// The kernel's BREP reader, stopped at the end of its input.
#pragma once

#include <string>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// Reads a BREP file into one shape. False with a one-line reason ("the file ends in the middle of
// its BREP data") when it cannot. Running out of memory throws.
bool ReadBrepFile(const std::string& path, TopoDS_Shape& shape, std::string& reason);

}  // namespace VEK_System
