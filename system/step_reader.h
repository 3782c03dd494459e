// The kernel's STEP reader, with the reasons it fails for.
#pragma once

#include <string>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// Reads a STEP file into one shape. False with a one-line reason ("line 12: Incorrect syntax:
// unexpected end of file", "its shape representations refer to each other in a cycle (#10, #20)")
// when it cannot. The kernel's exceptions pass through.
bool ReadStepFile(const std::string& path, TopoDS_Shape& shape, std::string& reason);

}  // namespace VEK_System
