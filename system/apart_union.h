// A union of solids that lie apart from each other is those solids: the general Boolean would find
// nothing to intersect, yet classify and rebuild everything.
#pragma once

#include <vector>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// True when every shape is one solid and the boxes of any two are apart by more than the kernel's
// tolerance, so that their union is the solids as they are.
bool SolidsLieApart(const std::vector<TopoDS_Shape>& shapes);

}  // namespace VEK_System
