/*
 * Makes the bodies of one geometry record by Booleans and measures how far their meshes deviate. A
 * step of kind 0 unites its own bodies; any other kind works from the bodies still available,
 * falling back on the previous record, which must therefore be built already. Record 0 also gets
 * the rest of the model box in its collection. Suspect results are looked for after that, so that
 * the remainder is judged too, and meshing comes last. Bodies that the Booleans report through
 * their callback go into the shared registry.
 */
#include "enumeration/geometry_construction.h"

#include <algorithm>
#include <vector>

#include "bodies/body_geometry.h"
#include "database/database_parts.h"
#include "enumeration/enumeration.h"
#include "enumeration/side_by_side.h"
#include "object_model/boost_names.h"
#include "vek/exports.h"

namespace vek {

void GeometryConstruction::BuildGeometry(vek_long index, CGeometryData& record, EnumerationStep& step,
                                         ToleranceSetting* setting, CBodyList& available) {
  bool wholeUnion = false;
  if (step.kind == 0) wholeUnion = BuildUnion(record, step);
  else BuildFromAvailable(index, record, step, available);
  if (index == 0) KeepDomainRemainder(record, wholeUnion);
  NoteSuspect(index, record);

  record.messageText += L"";
  if (record.bodies.empty()) {
    events_.Message(L"");
    return;
  }
  Tessellate(record, setting);
}

void GeometryConstruction::NoteSuspect(vek_long index, CGeometryData& record) {
  const auto suspect = [](const CBodyList& bodies) { return std::any_of(bodies.begin(), bodies.end(), IsSuspect); };
  // The collection counts for record 0 alone, the one record for which KeepDomainRemainder runs a
  // Boolean on it.
  if (!suspect(record.bodies) && !(index == 0 && suspect(record.collection))) return;
  record.suspect = true;
  CVEKString text;
  text.Format(L"Record %d may be wrong: a Boolean of the kernel gave volumes that cannot be right\n", index);
  record.messageText += text;
  events_.Message(text);
}

// True only if the union did not fail and the record's collection stands for the same bodies as
// the step; KeepDomainRemainder needs both before it marks the remainder as usable.
bool GeometryConstruction::BuildUnion(CGeometryData& record, EnumerationStep& step) {
  record.bodies.assign(step.bodies->begin(), step.bodies->end());
  // The collection keeps the GUIDs of its step; its bodies are filled on demand by the piece queries.
  static_cast<CBodyList&>(record.collection).clear();
  bool failed = false;
  record.bodies.Unite(failed, [this](const shared_ptr<IVEKBody>& body) { parts_.registry.Register(body); });
  return !failed && record.collection.HasSameBodies(*step.bodies);
}

void GeometryConstruction::BuildFromAvailable(vek_long index, CGeometryData& record, EnumerationStep& step,
                                              CBodyList& available) {
  // The caller's list itself shrinks, so bodies claimed here stay gone for later steps. Each step
  // body takes out at most one entry of its GUID: available A, B, C with step B leaves A, C.
  for (const shared_ptr<IVEKBody>& body : *step.bodies) {
    const GUID id = GuidOf(body);
    const auto claimed = std::find_if(available.begin(), available.end(),
                                      [&](const shared_ptr<IVEKBody>& other) { return other && GuidOf(other) == id; });
    if (claimed != available.end()) available.erase(claimed);
  }
  available.CopyTo(record.bodies);

  CBodyList tools;
  parts_.model.tertiaryBodies.CopyTo(tools);
  Combine(record.bodies, eVEKBooleanUnion, tools);

  if (!record.bodies.empty()) {
    tools.clear();
    tools.push_back(DomainBlock(true));  // an empty handle when none can be made: nothing is clipped
    Combine(record.bodies, eVEKBooleanCommon, tools);
  }

  // Reached when nothing was available or the clipping left nothing. The step's bodies are then
  // cut out of a starting shape: record 3 starts from the bodies of record 2, record 0 from the
  // enlarged box. If the previous record is empty, the start is empty as well.
  if (record.bodies.empty()) {
    CBodyList start;
    if (index > 0) {
      const CBodyList& previous = parts_.records.At(static_cast<std::size_t>(index) - 1).bodies;
      if (!previous.empty()) previous.CopyTo(start);
    } else if (const shared_ptr<IVEKBody> block = DomainBlock(true)) {
      start.push_back(block);
    }
    record.bodies = start;
    Combine(record.bodies, eVEKBooleanSubtract, *step.bodies);
  }
}

void GeometryConstruction::KeepDomainRemainder(CGeometryData& record, bool wholeUnion) {
  const shared_ptr<IVEKBody> block = DomainBlock(false);
  // Without a block the collection and collectionIsRemainder stay as they were.
  if (!block) return;
  CBodyList& remainder = record.collection;
  remainder.push_back(block);
  CBodyList tools;
  record.bodies.CopyTo(tools);
  bool failed = false;
  remainder.Combine(eVEKBooleanSubtract, tools, failed,
                    [this](const shared_ptr<IVEKBody>& body) { parts_.registry.Register(body); });
  // Only a remainder the kernel stands by may spare the piece queries their Booleans.
  const auto suspect = [](const CBodyList& bodies) { return std::any_of(bodies.begin(), bodies.end(), IsSuspect); };
  // If a condition fails, the remainder still stays in the collection; only the flag is false. An
  // empty record is excluded as well, although its remainder would be the whole block.
  record.collectionIsRemainder =
      wholeUnion && !failed && !record.bodies.empty() && !suspect(record.bodies) && !suspect(remainder);
}

void GeometryConstruction::Tessellate(CGeometryData& record, ToleranceSetting* setting) {
  const double modelSize = parts_.model.ModelSize();
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  for (const shared_ptr<IVEKBody>& body : record.bodies) {
    shared_ptr<IVEKTopolBody> kernelBody;
    if (body && body->GetTopolBody(kernelBody) == VEK_OK && kernelBody) kernelBodies.push_back(kernelBody);
  }
  // Below, front() needs a body, and size() - 1 would wrap round to a huge count on an empty list.
  if (kernelBodies.empty()) return;
  // A body may raise the setting's tolerance for the bodies after it. Where one does, it is nearly
  // always the first, whose start is the finest: it is meshed on its own, with every thread for its
  // faces, and the others side by side from the tolerance it leaves (were they run beside it, a
  // raise would throw their work away and have them meshed again one after the other).
  ToleranceSetting unused;
  ToleranceSetting& state = setting != nullptr ? *setting : unused;
  record.maxDeviation = std::max(record.maxDeviation, Mesh(kernelBodies.front(), modelSize, setting));
  const std::vector<double> others = RunAsInOrder<double>(
      kernelBodies.size() - 1, state,
      [&](std::size_t i, ToleranceSetting& own) {
        // Shifted by one because the first body is done: with 4 bodies, i runs from 0 to 2 and
        // meshes bodies 1 to 3.
        return Mesh(kernelBodies[i + 1], modelSize, setting != nullptr ? &own : nullptr);
      },
      [](const ToleranceSetting& a, const ToleranceSetting& b) {
        return a.mode == b.mode && a.tolerance == b.tolerance;
      });
  for (const double chordTolerance : others) record.maxDeviation = std::max(record.maxDeviation, chordTolerance);
}

// Only the chord tolerance is kept; the triangles go with the tessellator. The setting may come
// back changed, which is why Tessellate cares about the order of bodies. Without a tessellator the
// result is 0.0, which cannot raise a maximum that is not negative.
double GeometryConstruction::Mesh(const shared_ptr<IVEKTopolBody>& body, double modelSize, ToleranceSetting* setting) {
  shared_ptr<IVEKBodyTesselator> tessellator;
  if (VEKTesselatorUtils::GetBodyTesselator(tessellator) != VEK_OK || !tessellator) return 0.0;
  tessellator->AddBody(body);
  tessellator->SetTolerance(modelSize);
  tessellator->SetToleranceSetting(setting);
  tessellator->SetNormalOptions(true, false);
  int faceCount = 0;
  double chordTolerance = 0.0;
  tessellator->TessellateFaces(body, faceCount, chordTolerance);
  return chordTolerance;
}

// The enlarged box serves for clipping and as the start of record 0, the exact one for the
// remainder. Callers get a null handle if the block cannot be made.
shared_ptr<IVEKBody> GeometryConstruction::DomainBlock(bool enlarged) const {
  const Box box = enlarged ? ExpandBox(parts_.model.box) : parts_.model.box;
  shared_ptr<IVEKBody> block;
  if (MakeBoxBody(box, block, guid_utils::null_guid()) != VEK_OK) block.reset();
  return block;
}

void GeometryConstruction::Combine(CBodyList& target, vek_long operation, CBodyList& tools) {
  bool failed = false;
  target.Combine(operation, tools, failed,
                 [this](const shared_ptr<IVEKBody>& body) { parts_.registry.Register(body); });
}

}  // namespace vek
