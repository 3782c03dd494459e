/*
 * Turns the stored input into geometry records in two passes: first the bodies of the records,
 * then the face data of those built anew. Run starts by bringing the model's body lists up to
 * date, because the steps are made from copies of the model's bodies. BuildRecords keeps the
 * leading records that still match and builds from the first mismatch on, leaving the united
 * bodies in unions_ for the face pass. The input faces are collected between the passes, since
 * that looks into the collections of the records.
 */
#include "enumeration/enumeration_driver.h"

#include <map>

#include "bodies/body_geometry.h"
#include "database/database_parts.h"
#include "enumeration/enumeration.h"
#include "enumeration/face_database.h"
#include "enumeration/geometry_construction.h"
#include "object_model/boost_names.h"
#include "vek/tessellation.h"

namespace vek {

namespace {

// Replaces `current` by `next` when they hold different bodies; true when it did.
bool ReplaceIfChanged(const std::list<shared_ptr<IVEKBody>>& next, CBodyList& current) {
  const CBodyList candidate(next.begin(), next.end());
  if (current.IsEqual(candidate)) return false;
  current = candidate;
  return true;
}

}  // namespace

void EnumerationDriver::Run() {
  parts_.records.Rewind();
  DetectChanges();
  const StoredEnumerationInput& input = parts_.nextInput;
  EnumeratedModel& model = parts_.model;
  model.box = input.box;
  model.flaggedBodyIds.insert(input.flaggedBodyIds.begin(), input.flaggedBodyIds.end());

  std::list<EnumerationStep> stepList;
  BuildSteps(stepList);
  std::vector<EnumerationStep> steps(stepList.begin(), stepList.end());
  stepList.clear();

  // One entry per step, empty for a group without bodies, so that the indices of groups and steps
  // agree.
  model.bodyGroups.clear();
  for (const EnumerationStep& step : steps) {
    set_guid ids;
    if (step.bodies)
      for (const shared_ptr<IVEKBody>& body : *step.bodies)
        if (body) ids.insert(GuidOf(body));
    model.bodyGroups.push_back(ids);
  }
  // With fewer steps than records even matching records go: 3 records and 2 steps mean that both
  // steps are built from scratch.
  if (parts_.records.Count() > steps.size()) parts_.DiscardRecordsFrom(0);

  const double modelSize = model.ModelSize();
  ToleranceSetting setting;
  setting.mode = eVEKToleranceLowerBound;
  setting.tolerance = 0.0;
  const vek_long firstRebuilt = BuildRecords(steps, setting);
  // The one setting goes by pointer to each record's build and then to the face data, so the
  // tolerance it holds after the builds carries over; only the mode changes here.
  setting.mode = eVEKToleranceFixed;
  // -1 means that no record was built, so there is no face data to make.
  if (firstRebuilt < 0) return;

  std::list<FaceCandidate> candidates = CollectInputFaces();
  FaceDatabase faces(parts_, events_, options_.useFaceHistory ? &unions_ : nullptr);
  for (std::size_t j = static_cast<std::size_t>(firstRebuilt); j < parts_.records.Count(); ++j)
    faces.InitGeometry(static_cast<vek_long>(j), modelSize, candidates, &setting);
}

void EnumerationDriver::DetectChanges() {
  const StoredEnumerationInput& input = parts_.nextInput;
  EnumeratedModel& model = parts_.model;
  const std::pair<const std::list<shared_ptr<IVEKBody>>*, CBodyList*> pairs[] = {
      {&input.primaryBodies, &model.primaryBodies},
      {&input.secondaryBodies, &model.secondaryBodies},
      {&input.tertiaryBodies, &model.tertiaryBodies}};
  for (const auto& pair : pairs) {
    if (!ReplaceIfChanged(*pair.first, *pair.second)) continue;
    parts_.DiscardRecordsFrom(0);
    parts_.RegisterAll(*pair.second);
  }
}

void EnumerationDriver::BuildSteps(std::list<EnumerationStep>& steps) {
  std::map<GUID, shared_ptr<IVEKBody>, guid_utils::compare> copies;
  for (const CBodyList* list : {&parts_.model.primaryBodies, &parts_.model.secondaryBodies}) {
    for (const shared_ptr<IVEKBody>& body : *list) {
      if (!body) continue;
      const GUID id = GuidOf(body);
      if (copies.count(id) != 0) continue;  // the first body with a GUID wins
      shared_ptr<IVEKBody> copy;
      // A body that cannot be copied gets no entry, and the steps that name it go without it
      // unless a later body with the same GUID can be copied.
      if (body->Copy(copy) == VEK_OK && copy) copies.emplace(id, copy);
    }
  }
  for (const StoredGroup& group : parts_.nextInput.groups) {
    EnumerationStep step;
    step.kind = group.kind;
    step.id = group.id;
    if (!group.bodyIds.empty()) {
      step.bodies.reset(new CBodyList);
      for (const GUID& id : group.bodyIds) {
        const auto found = copies.find(id);
        if (found != copies.end()) step.bodies->push_back(found->second);
      }
    }
    steps.push_back(step);
  }
}

vek_long EnumerationDriver::BuildRecords(std::vector<EnumerationStep>& steps, ToleranceSetting& setting) {
  std::size_t zeroCount = 0;
  for (const EnumerationStep& step : steps)
    if (step.kind == 0) ++zeroCount;
  CBodyList firstStepCopies;
  // Taken before the walk, because a reused first step gives up its bodies and a built one hands
  // them to BuildGeometry.
  if (zeroCount > 1 && !steps.empty() && steps.front().bodies) steps.front().bodies->CopyTo(firstStepCopies);
  CBodyList available = parts_.model.UnflaggedPrimaryBodies();

  GeometryRecords& records = parts_.records;
  GeometryConstruction construction(parts_, events_);
  vek_long firstRebuilt = -1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EnumerationStep& step = steps[i];
    CBodyList stepBodies;
    if (step.bodies) stepBodies = *step.bodies;
    const vek_long index = static_cast<vek_long>(i);
    if (i < records.Count() && records.At(i).hasFaceData && records.At(i).kind == step.kind &&
        records.At(i).collection.HasSameBodies(stepBodies)) {
      // Reuse: the record still matches its step.
      step.bodies.reset();
      events_.RecordReused(index);
      events_.Message(records.At(i).messageText);
    } else {
      if (firstRebuilt < 0) firstRebuilt = index;
      // A mismatch drops this record and all later ones, so every later step is built too: with 4
      // records and a change in step 1, records 1 to 3 go and only record 0 stays.
      parts_.DiscardRecordsFrom(index);
      const shared_ptr<CGeometryData> record(new CGeometryData(step.kind, step.id));
      // The reuse test above asks for this flag, so a record whose face data was never made cannot
      // be taken for a match later.
      record->hasFaceData = false;
      // Its faces will follow those of the records before it; a discard of it takes no others.
      record->firstFaceNumber = static_cast<vek_long>(parts_.faces.Size());
      records.Append(record);
      // A group without bodies ends the walk: its empty record stays, and the steps after it get
      // none.
      if (!step.bodies || step.bodies->empty()) break;
      // Must come before the gathering, which replaces the step's bodies: the collection has to
      // name the group's own bodies, because the next enumeration compares it with its group.
      record->collection.AddBodyIds(*step.bodies);
      if (zeroCount > 1 && step.kind == 0) GatherKindZeroBodies(steps, i, firstStepCopies);
      construction.BuildGeometry(index, *record, step, &setting, available);
      if (step.kind == 0) unions_[index] = step.bodies;
      events_.RecordBuilt(index, static_cast<vek_long>(steps.size()));
    }
    if (records.At(i).bodies.empty()) break;
  }
  return firstRebuilt;
}

void EnumerationDriver::GatherKindZeroBodies(std::vector<EnumerationStep>& steps, std::size_t i,
                                             const CBodyList& firstStepCopies) {
  CBodyList& bodies = *steps[i].bodies;
  firstStepCopies.CopyTo(bodies);
  // The run ends at the first step of another kind or without bodies: for kinds 0, 0, 1, 0, step 0
  // takes in step 1 but not step 3. The later steps still hold their own bodies here, since the
  // walk goes upwards.
  for (std::size_t next = i + 1; next < steps.size() && steps[next].kind == 0 && steps[next].bodies; ++next) {
    CBodyList clipped;
    // Clipping works on copies, because the step's own bodies are still needed when its turn
    // comes.
    steps[next].bodies->CopyTo(clipped);
    shared_ptr<IVEKBody> block;
    if (MakeBoxBody(ExpandBox(parts_.model.box), block, guid_utils::null_guid()) == VEK_OK && block) {
      CBodyList tools(1, block);
      bool failed = false;
      clipped.Combine(eVEKBooleanCommon, tools, failed,
                      [this](const shared_ptr<IVEKBody>& body) { parts_.registry.Register(body); });
    }
    bodies.insert(bodies.end(), clipped.begin(), clipped.end());
  }
}

std::list<FaceCandidate> EnumerationDriver::CollectInputFaces() {
  std::list<FaceCandidate> candidates;
  const GeometryRecords& records = parts_.records;
  for (const shared_ptr<IVEKBody>& body : parts_.model.primaryBodies) {
    if (!body) continue;
    const GUID id = GuidOf(body);
    bool takesPart = parts_.model.IsUnflagged(body);
    // A flagged body takes part where a kind-0 record after the first names it.
    for (std::size_t g = 1; !takesPart && g < records.Count() && records.At(g).kind == 0; ++g)
      takesPart = records.At(g).collection.ContainsBody(id);
    if (!takesPart) continue;

    shared_ptr<IVEKTopolBody> kernelBody;
    if (body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) continue;
    vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
    kernelBody->GetFaces(faces);
    const vek_long geometryIndex = records.IndexOfBody(id);
    for (const shared_ptr<IVEKTopolFace>& face : faces) candidates.emplace_back(body, face, id, geometryIndex);
  }
  return candidates;
}

}  // namespace vek
