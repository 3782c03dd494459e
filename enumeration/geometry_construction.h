// The bodies of a new geometry record, computed from its step with Boolean operations.
#pragma once

#include "enumeration/enumeration_step.h"
#include "object_model/boost_names.h"

class CGeometryData;
struct ToleranceSetting;

namespace vek {

struct DatabaseParts;
class EnumerationEvents;

// A record of kind 0 is the union of its step's bodies. A record of another kind is what is left
// of the model's unflagged primary bodies (without those that earlier records of a non-zero kind
// claimed) together with the tertiary bodies, clipped to the slightly enlarged domain box; when
// nothing is left, the previous record's bodies (for the first record, the enlarged box) minus the
// step's bodies. Record 0 also keeps the domain box minus its bodies in its collection. Every new
// record is tessellated once so that the shared tolerance record learns what its bodies need.
class GeometryConstruction {
 public:
  GeometryConstruction(DatabaseParts& parts, EnumerationEvents& events) : parts_(parts), events_(events) {}

  // `available` holds the unflagged primary bodies not yet claimed in this enumeration; bodies
  // of the step are removed from it for good.
  void BuildGeometry(vek_long index, CGeometryData& record, EnumerationStep& step, ToleranceSetting* setting,
                     CBodyList& available);

 private:
  // False when the kernel reported a failure.
  bool BuildUnion(CGeometryData& record, EnumerationStep& step);
  void BuildFromAvailable(vek_long index, CGeometryData& record, EnumerationStep& step, CBodyList& available);
  // `wholeUnion`: the record's bodies are the union of every body its GUIDs name.
  void KeepDomainRemainder(CGeometryData& record, bool wholeUnion);
  // Marks the record suspect, with a message, where the kernel doubts a Boolean that made its
  // bodies or (record 0) its domain remainder.
  void NoteSuspect(vek_long index, CGeometryData& record);
  // Meshes the record's bodies at the setting's tolerance (see the tessellator's tolerance modes):
  // the first on its own, the others side by side; the setting and the record's deviation come out
  // as meshing them in order leaves them.
  void Tessellate(CGeometryData& record, ToleranceSetting* setting);
  // One body's mesh with its own tessellator; the chord tolerance it was meshed at (0 for none).
  static double Mesh(const shared_ptr<IVEKTopolBody>& body, double modelSize, ToleranceSetting* setting);
  // A block of the domain box, enlarged by the kernel's margin when asked; an empty handle when
  // no block can be made.
  shared_ptr<IVEKBody> DomainBlock(bool enlarged) const;
  // Runs a Boolean on `target`, registering every result body; the kernel's failure flag is not
  // examined: whatever the kernel returned stays.
  void Combine(CBodyList& target, vek_long operation, CBodyList& tools);

  DatabaseParts& parts_;
  EnumerationEvents& events_;
};

}  // namespace vek
