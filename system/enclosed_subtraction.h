// Subtracting solids that lie well inside an axis-aligned box solid, such as the regions of a model
// from the domain around it: the result is the box with the solids as voids, made directly instead
// of by the general Boolean, which would find no intersection to compute.
#pragma once

#include <vector>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// Whether `target` is an axis-aligned box solid and every tool a solid whose box lies inside the
// target's with room to spare and that lies apart from every other tool (SolidsLieApart): the
// target minus the tools then has exactly the target's volume less theirs.
bool ToolsWellInsideBox(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools);

// The box `target` minus `tools` when the tools lie well inside it (ToolsWellInsideBox) and each is
// bounded by one shell: the box with the tools as voids. False (result untouched) otherwise, and
// the general Boolean has to do it.
bool SubtractEnclosedSolids(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools, TopoDS_Shape& result);

}  // namespace VEK_System
