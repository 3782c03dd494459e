// Boxes, volumes and block bodies of bodies, through the kernel: shared by the database, the
// enumeration, the tessellation and the tools.
#pragma once

#include "object_model/boost_names.h"
#include "vek/body.h"

namespace vek {

// The length of the box's diagonal.
double BoxDiagonal(const double box[6]);
// Widens the box to hold `other` as well.
void WidenBox(double box[6], const double other[6]);
// The box around the kernel bodies (null handles skipped): the first box widened by the others;
// all zeros without bodies. Their result codes are not looked at.
template <class KernelBodies>
void UnionBox(const KernelBodies& bodies, double box[6]) {
  for (int i = 0; i < 6; ++i) box[i] = 0.0;
  bool first = true;
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    if (!body) continue;
    double b[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    body->GetBox(b);
    if (first) {
      for (int i = 0; i < 6; ++i) box[i] = b[i];
      first = false;
    } else {
      WidenBox(box, b);
    }
  }
}

// The box widened on each axis by the kernel's relative margin (0.001 unless the factory says
// otherwise); unchanged without a factory. Boxes are min x, y, z, then max x, y, z.
void ExpandBox(const double box[6], double expanded[6]);
// A block body of the box, wrapped as a body with `id`. 3 without services or for a box with an
// extent that is not positive; the factory's code when it fails; 0 without a body when there is
// no factory or it made nothing.
vek_long MakeBoxBody(const double box[6], shared_ptr<IVEKBody>& body, const GUID& id);
// The kernel box of a body; 11 for a null handle.
vek_long GetBodyBox(const shared_ptr<IVEKBody>& body, double box[6]);
// The volume of a solid (the area of a sheet); 0 when it cannot be had.
double GetBodyVolume(const shared_ptr<IVEKBody>& body);
// Whether the body's kernel kind is 1 (a solid).
bool IsBodyKindOne(const shared_ptr<IVEKBody>& body);
// Whether two boxes are apart by more than 2^-23 on some axis; touching boxes are not disjoint.
bool BoxesDisjoint(const double a[6], const double b[6]);

}  // namespace vek
