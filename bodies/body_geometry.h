// Boxes, volumes and block bodies of bodies, through the kernel: shared by the database, the
// enumeration, the tessellation and the tools.
#pragma once

#include "object_model/boost_names.h"
#include "utils/box.h"
#include "vek/body.h"

namespace vek {

// The box of a kernel body or face, asked through its interface's six doubles; what the kernel
// leaves unwritten keeps the value it had in `box`. The kernel's result code.
template <class KernelObject>
vek_long GetKernelBox(KernelObject& object, Box& box) {
  double values[6];
  box.ToMinMax(values);
  const vek_long result = object.GetBox(values);
  box = Box::FromMinMax(values);
  return result;
}

// The box around the kernel bodies (null handles skipped): the first box widened by the others;
// all zeros without bodies. Their result codes are not looked at.
template <class KernelBodies>
Box UnionBox(const KernelBodies& bodies) {
  Box box;
  bool first = true;
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    if (!body) continue;
    Box b;
    GetKernelBox(*body, b);
    if (first) {
      box = b;
      first = false;
    } else {
      box.Widen(b);
    }
  }
  return box;
}

// The box widened on each axis by the kernel's relative margin (0.001 unless the factory says
// otherwise); unchanged without a factory.
Box ExpandBox(const Box& box);
// A block body of the box, wrapped as a body with `id`. 3 without services or for a box with an
// extent that is not positive; the factory's code when it fails; 0 without a body when there is
// no factory or it made nothing.
vek_long MakeBoxBody(const Box& box, shared_ptr<IVEKBody>& body, const GUID& id);
// The kernel box of a body; 11 for a null handle.
vek_long GetBodyBox(const shared_ptr<IVEKBody>& body, Box& box);
// The volume of a solid (the area of a sheet); 0 when it cannot be had.
double GetBodyVolume(const shared_ptr<IVEKBody>& body);
// Whether the body's kernel kind is 1 (a solid).
bool IsBodyKindOne(const shared_ptr<IVEKBody>& body);
// Whether the kernel found the Boolean that made the body to give volumes that cannot be right
// (IVEKTopolBooleanCheck); false for a kernel that does not check.
bool IsSuspect(const shared_ptr<IVEKBody>& body);

}  // namespace vek
