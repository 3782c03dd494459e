// The kernel's Boolean and primitive builders. Their libraries are large and bound as a whole when
// loaded, so they live in a module of their own (kernel_builders_module.cpp), loaded the first time
// a Boolean, a primitive or a split of free faces is asked for, and before an isolated model read
// (its child may split free faces): a process that reads models in process and only tessellates
// them starts without them.
#pragma once

#include <BOPAlgo_Operation.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>

class BRepAlgoAPI_BooleanOperation;
class BRepAlgoAPI_BuilderAlgo;

namespace VEK_System {

// The module's table. Each entry runs the kernel's own builder, whose exceptions pass through.
struct KernelBuilders {
  // A new Boolean algorithm for BOPAlgo_FUSE, BOPAlgo_CUT or BOPAlgo_COMMON; null for another operation.
  BRepAlgoAPI_BooleanOperation* (*newBoolean)(BOPAlgo_Operation operation);
  // Merges coplanar pieces of faces and collinear pieces of edges of a built Boolean's result.
  void (*simplifyResult)(BRepAlgoAPI_BuilderAlgo& algorithm);
  // The groups of `faces` (a compound) that are joined by edges, each a compound.
  void (*faceBlocks)(const TopoDS_Shape& faces, TopTools_ListOfShape& blocks);
  TopoDS_Shape (*box)(const gp_Pnt& min, const gp_Pnt& max);
  // A box from a corner frame along its X, Y and main directions.
  TopoDS_Shape (*frameBox)(const gp_Ax2& frame, double x, double y, double z);
  TopoDS_Shape (*cylinder)(const gp_Ax2& frame, double radius, double height);
  TopoDS_Shape (*cone)(const gp_Ax2& frame, double radius1, double radius2, double height);
  TopoDS_Shape (*sphere)(const gp_Pnt& centre, double radius);
  // Takes sub-shapes as near as `value` to each other as touching in the algorithm's next Build.
  void (*setFuzzyValue)(BRepAlgoAPI_BuilderAlgo& algorithm, double value);
};

// The builders, the module loaded on first use (once, whatever the threads). Throws
// Standard_Failure, with the reason, when the module cannot be loaded.
const KernelBuilders& Builders();

// The module's entry point, named kKernelBuildersEntry: its table.
using KernelBuildersEntry = const KernelBuilders* (*)();
constexpr const char* kKernelBuildersEntry = "vek_kernel_builders";

}  // namespace VEK_System
