// Subtracting solids that lie well inside an axis-aligned box solid, such as the regions of a model
// from the domain around it: the result is the box with the solids as voids, made directly instead
// of by the general Boolean, which would find no intersection to compute.
#pragma once

#include <vector>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// The box `target` minus `tools` when every tool is a solid whose box lies inside the target's box
// with room to spare and that lies apart from every other tool (SolidsLieApart); false (result untouched) otherwise,
// and the general Boolean has to do it.
bool SubtractEnclosedSolids(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools, TopoDS_Shape& result);

}  // namespace VEK_System
