/*
 * Makes shapes with OCCT and passes them to the kernel as if they were stored bodies: RecordOf
 * packs a shape into a body record, and BodyOf has the factory restore it. This keeps the odd
 * topology, since no kernel primitive or Boolean takes part in building it. The product services
 * must be installed before a call. Without them, or when OCCT throws a Standard_Failure, the
 * result is an empty pointer.
 */
#include "tests/support/odd_solids.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Ax2.hxx>

namespace vek_test {

namespace {

// The kernel's body record of a shape: "VKBR", version 1, length and CRC-32 of the binary BRep data.
vek_shared_array<char> RecordOf(const TopoDS_Shape& shape) {
  std::ostringstream out(std::ios::out | std::ios::binary);
  // The two false flags leave out triangles and normals, so the record holds geometry and topology
  // alone.
  BinTools::Write(shape, out, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
  const std::string payload = out.str();
  std::vector<char> bytes = {'V', 'K', 'B', 'R'};
  // Writes the lowest byte first on any machine: 300 (0x12C) becomes 2C 01 00 00.
  const auto put = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
  };
  put(1);
  put(static_cast<std::uint32_t>(payload.size()));
  // The inner call yields zlib's start value. The sum covers the payload only, not the 16 header
  // bytes before it (the mark and three numbers).
  put(static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()))));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  vek_shared_array<char> record;
  record.assign(bytes.begin(), bytes.end());
  return record;
}

shared_ptr<IVEKTopolBody> BodyOf(const TopoDS_Shape& shape) {
  shared_ptr<IVEKTopolBody> body;
  const shared_ptr<IVEKProductDependentFunctions> services = VEK_System::GetProductDependentFunctionsInterface();
  shared_ptr<IVEKTopolBodyFactory> factory;
  if (!services || services->GetTopolBodyFactory(factory) != VEK_OK || !factory) return body;
  // A failed restore gives an empty pointer, whatever it may have put into `body`.
  if (factory->RestoreBody(RecordOf(shape), body) != VEK_OK) body.reset();
  return body;
}

// The union of two halves, their coplanar pieces left unmerged.
TopoDS_Shape Unmerged(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  // This constructor already runs the fuse. SimplifyResult must not follow, as it would merge the
  // very faces that are to stay split.
  BRepAlgoAPI_Fuse fuse(a, b);
  if (!fuse.IsDone() || fuse.HasErrors()) return TopoDS_Shape();
  return fuse.Shape();
}

// `axis` must be 0, 1 or 2; 1 gives (0, 1, 0). Other numbers leave a zero vector, which has no
// direction.
gp_Dir Direction(int axis) { return gp_Dir(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0); }

}  // namespace

shared_ptr<IVEKTopolBody> MakeSplitBox(const Point3& min, const Point3& max, int axis) {
  try {
    const std::size_t k = static_cast<std::size_t>(axis);
    Point3 middleMax = max, middleMin = min;
    // The halves share the middle plane exactly. A box from (0, 0, 0) to (10, 20, 30) with axis 2
    // becomes z 0 to 15 and z 15 to 30. Their union drops the wall between them and has ten faces:
    // two ends, and four sides in two pieces each.
    middleMax[k] = middleMin[k] = 0.5 * (min[k] + max[k]);
    const TopoDS_Shape low =
        BRepPrimAPI_MakeBox(gp_Pnt(min[0], min[1], min[2]), gp_Pnt(middleMax[0], middleMax[1], middleMax[2])).Shape();
    const TopoDS_Shape high =
        BRepPrimAPI_MakeBox(gp_Pnt(middleMin[0], middleMin[1], middleMin[2]), gp_Pnt(max[0], max[1], max[2])).Shape();
    return BodyOf(Unmerged(low, high));
  } catch (const Standard_Failure&) {
    return shared_ptr<IVEKTopolBody>();
  }
}

shared_ptr<IVEKTopolBody> MakeSplitCylinder(const Point3& base, int axis, double radius, double length) {
  try {
    const gp_Ax2 frame(gp_Pnt(base[0], base[1], base[2]), Direction(axis));
    const TopoDS_Shape first = BRepPrimAPI_MakeCylinder(frame, radius, length, M_PI).Shape();
    // The first half sweeps pi from the frame's x direction, so the same frame turned by pi about
    // its axis covers the rest. The union has two half sides and two half discs at each end.
    gp_Ax2 turned = frame;
    turned.Rotate(frame.Axis(), M_PI);
    const TopoDS_Shape second = BRepPrimAPI_MakeCylinder(turned, radius, length, M_PI).Shape();
    return BodyOf(Unmerged(first, second));
  } catch (const Standard_Failure&) {
    return shared_ptr<IVEKTopolBody>();
  }
}

shared_ptr<IVEKTopolBody> MakeCrossingShells(const Point3& min1, const Point3& max1, const Point3& min2,
                                             const Point3& max2) {
  try {
    BRep_Builder builder;
    TopoDS_Solid solid;
    // The shells go straight into one solid with no Boolean, which would resolve the crossing. For
    // cubes from 0 to 2 and from 1 to 3 on each axis the volume comes to 8 + 8 = 16, where the
    // true union has 15.
    builder.MakeSolid(solid);
    for (const auto& corners : {std::make_pair(min1, max1), std::make_pair(min2, max2)}) {
      BRepPrimAPI_MakeBox box(gp_Pnt(corners.first[0], corners.first[1], corners.first[2]),
                              gp_Pnt(corners.second[0], corners.second[1], corners.second[2]));
      builder.Add(solid, box.Shell());
    }
    return BodyOf(solid);
  } catch (const Standard_Failure&) {
    return shared_ptr<IVEKTopolBody>();
  }
}

}  // namespace vek_test
