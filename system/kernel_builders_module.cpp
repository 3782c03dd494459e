// The module of the kernel's Boolean and primitive builders (see system/kernel_builders.h).
#include <BOPTools_AlgoTools.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>

#include "system/kernel_builders.h"

namespace VEK_System {

namespace {

// The algorithm comes back empty and on the heap: the caller owns it, gives it its arguments and
// tools, and then builds it. BOPAlgo_SECTION, for example, falls to the default and yields null,
// so check before use.
BRepAlgoAPI_BooleanOperation* NewBoolean(BOPAlgo_Operation operation) {
  switch (operation) {
    case BOPAlgo_FUSE:
      return new BRepAlgoAPI_Fuse();
    case BOPAlgo_CUT:
      return new BRepAlgoAPI_Cut();
    case BOPAlgo_COMMON:
      return new BRepAlgoAPI_Common();
    default:
      return nullptr;
  }
}

void SimplifyResult(BRepAlgoAPI_BuilderAlgo& algorithm) { algorithm.SimplifyResult(); }

void FaceBlocks(const TopoDS_Shape& faces, TopTools_ListOfShape& blocks) {
  // Faces are joined through shared edges, so two that touch only at a vertex land in different
  // blocks.
  BOPTools_AlgoTools::MakeConnexityBlocks(faces, TopAbs_EDGE, TopAbs_FACE, blocks);
}

TopoDS_Shape Box(const gp_Pnt& min, const gp_Pnt& max) { return BRepPrimAPI_MakeBox(min, max).Solid(); }

TopoDS_Shape FrameBox(const gp_Ax2& frame, double x, double y, double z) {
  return BRepPrimAPI_MakeBox(frame, x, y, z).Solid();
}

TopoDS_Shape Cylinder(const gp_Ax2& frame, double radius, double height) {
  return BRepPrimAPI_MakeCylinder(frame, radius, height).Solid();
}

// The radii must differ: the kernel throws on equal ones, which are a case for Cylinder.
TopoDS_Shape Cone(const gp_Ax2& frame, double radius1, double radius2, double height) {
  return BRepPrimAPI_MakeCone(frame, radius1, radius2, height).Solid();
}

TopoDS_Shape Sphere(const gp_Pnt& centre, double radius) { return BRepPrimAPI_MakeSphere(centre, radius).Solid(); }

void SetFuzzyValue(BRepAlgoAPI_BuilderAlgo& algorithm, double value) { algorithm.SetFuzzyValue(value); }

// Filled by position, so the order must follow KernelBuilders. FrameBox and Cone have the same
// signature: swapping them would still compile.
const KernelBuilders kBuilders = {NewBoolean, SimplifyResult, FaceBlocks, Box,          FrameBox,
                                  Cylinder,   Cone,           Sphere,     SetFuzzyValue};

}  // namespace

}  // namespace VEK_System

// C linkage keeps the name unmangled, so it must match the string kKernelBuildersEntry by which
// Load looks it up.
extern "C" __attribute__((visibility("default"))) const VEK_System::KernelBuilders* vek_kernel_builders() {
  return &VEK_System::kBuilders;
}
