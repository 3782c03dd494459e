#include "enumeration/enumeration_driver.h"

#include <map>
#include <new>

#include "database/geometry_db.h"
#include "enumeration/face_database.h"
#include "enumeration/geometry_construction.h"
#include "object_model/module_log.h"
#include "tessellation/box_helpers.h"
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
  db_.cursor = 0;
  DetectChanges();
  const StoredEnumerationInput& input = db_.enumerationInput;
  std::copy(input.box, input.box + 6, db_.box);
  db_.flaggedBodyIds.insert(input.flaggedBodyIds.begin(), input.flaggedBodyIds.end());

  std::list<EnumerationStep> stepList;
  BuildSteps(stepList);
  std::vector<EnumerationStep> steps(stepList.begin(), stepList.end());
  stepList.clear();

  db_.bodyGroups.clear();
  for (const EnumerationStep& step : steps) {
    set_guid ids;
    if (step.bodies)
      for (const shared_ptr<IVEKBody>& body : *step.bodies)
        if (body) ids.insert(GuidOf(body));
    db_.bodyGroups.push_back(ids);
  }
  if (db_.geometries.size() > steps.size()) db_.DiscardGeometriesFrom(0);

  const double modelSize = db_.GetModelSize();
  ToleranceSetting setting;
  setting.mode = eVEKToleranceLowerBound;
  setting.tolerance = 0.0;
  const vek_long firstRebuilt = BuildRecords(steps, setting);
  setting.mode = eVEKToleranceFixed;
  if (firstRebuilt < 0) return;

  std::list<FaceCandidate> candidates = CollectInputFaces();
  FaceDatabase faces(db_);
  for (std::size_t j = static_cast<std::size_t>(firstRebuilt); j < db_.geometries.size(); ++j)
    faces.InitGeometry(static_cast<vek_long>(j), modelSize, candidates, &setting);
}

void EnumerationDriver::DetectChanges() {
  const StoredEnumerationInput& input = db_.enumerationInput;
  const std::pair<const std::list<shared_ptr<IVEKBody>>*, CBodyList*> pairs[] = {
      {&input.primaryBodies, &db_.primaryBodies},
      {&input.secondaryBodies, &db_.secondaryBodies},
      {&input.tertiaryBodies, &db_.tertiaryBodies}};
  for (const auto& pair : pairs) {
    if (!ReplaceIfChanged(*pair.first, *pair.second)) continue;
    db_.DiscardGeometriesFrom(0);
    for (const shared_ptr<IVEKBody>& body : *pair.second) db_.RegisterBody(body);
  }
}

void EnumerationDriver::BuildSteps(std::list<EnumerationStep>& steps) {
  std::map<GUID, shared_ptr<IVEKBody>, guid_utils::compare> copies;
  for (const CBodyList* list : {&db_.primaryBodies, &db_.secondaryBodies}) {
    for (const shared_ptr<IVEKBody>& body : *list) {
      if (!body) continue;
      const GUID id = GuidOf(body);
      if (copies.count(id) != 0) continue;  // the first body with a GUID wins
      shared_ptr<IVEKBody> copy;
      if (body->Copy(copy) == VEK_OK && copy) copies.emplace(id, copy);
    }
  }
  for (const StoredGroup& group : db_.enumerationInput.groups) {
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
  if (zeroCount > 1 && !steps.empty() && steps.front().bodies) steps.front().bodies->CopyTo(firstStepCopies);
  CBodyList available;
  db_.GetUnflaggedPrimaryBodies(available);

  GeometryConstruction construction(db_);
  vek_long firstRebuilt = -1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EnumerationStep& step = steps[i];
    CBodyList stepBodies;
    if (step.bodies) stepBodies = *step.bodies;
    if (i < db_.geometries.size() && db_.geometries[i]->hasFaceData && db_.geometries[i]->kind == step.kind &&
        db_.geometries[i]->collection.HasSameBodies(stepBodies)) {
      // Reuse: the record still matches its step.
      step.bodies.reset();
      db_.ReportMessage(db_.geometries[i]->messageText);
    } else {
      const vek_long index = static_cast<vek_long>(i);
      if (firstRebuilt < 0) firstRebuilt = index;
      db_.DiscardGeometriesFrom(index);
      const shared_ptr<CGeometryData> record(new CGeometryData(step.kind, step.id));
      record->hasFaceData = false;
      // Its faces will follow those of the records before it; a discard of it takes no others.
      record->firstFaceNumber = static_cast<vek_long>(db_.faceTable.size());
      db_.geometries.push_back(record);
      if (!step.bodies || step.bodies->empty()) break;
      record->collection.AddBodyIds(*step.bodies);
      if (zeroCount > 1 && step.kind == 0) GatherKindZeroBodies(steps, i, firstStepCopies);
      construction.BuildGeometry(index, *record, step, &setting, available);
    }
    if (db_.geometries[i]->bodies.empty()) break;
  }
  return firstRebuilt;
}

void EnumerationDriver::GatherKindZeroBodies(std::vector<EnumerationStep>& steps, std::size_t i,
                                             const CBodyList& firstStepCopies) {
  CBodyList& bodies = *steps[i].bodies;
  firstStepCopies.CopyTo(bodies);
  for (std::size_t next = i + 1; next < steps.size() && steps[next].kind == 0 && steps[next].bodies; ++next) {
    CBodyList clipped;
    steps[next].bodies->CopyTo(clipped);
    double expanded[6];
    ExpandBox(db_.box, expanded);
    shared_ptr<IVEKBody> block;
    if (MakeBoxBody(expanded, block, guid_utils::null_guid()) == VEK_OK && block) {
      CBodyList tools(1, block);
      bool failed = false;
      clipped.Combine(eVEKBooleanCommon, tools, failed,
                      [this](const shared_ptr<IVEKBody>& body) { db_.RegisterBody(body); });
    }
    bodies.insert(bodies.end(), clipped.begin(), clipped.end());
  }
}

std::list<FaceCandidate> EnumerationDriver::CollectInputFaces() {
  std::list<FaceCandidate> candidates;
  for (const shared_ptr<IVEKBody>& body : db_.primaryBodies) {
    if (!body) continue;
    const GUID id = GuidOf(body);
    bool takesPart = db_.IsUnflagged(body);
    // A flagged body takes part where a kind-0 record after the first names it.
    for (std::size_t g = 1; !takesPart && g < db_.geometries.size() && db_.geometries[g]->kind == 0; ++g)
      takesPart = db_.geometries[g]->collection.ContainsBody(id);
    if (!takesPart) continue;

    shared_ptr<IVEKTopolBody> kernelBody;
    if (body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) continue;
    vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
    kernelBody->GetFaces(faces);
    const vek_long geometryIndex = db_.GetGeometryIndexOfBody(id);
    for (const shared_ptr<IVEKTopolFace>& face : faces) candidates.emplace_back(body, face, id, geometryIndex);
  }
  return candidates;
}

}  // namespace vek

vek_long CGeometryDB::DoEnumGeometries(const void*, const VEKProgressCallback& progressCallback,
                                       const VEKMessageCallback& messageCallback, const void*) {
  if (!IsUsableDomainBox(enumerationInput.box)) return VEK_INVALID_ARGUMENT;
  progress = progressCallback;
  message = messageCallback;
  vek_long result = VEK_OK;
  try {
    vek::EnumerationDriver(*this).Run();
  } catch (...) {
    // Nothing reaches the host.
    result = VEK_NOT_AVAILABLE;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      result = VEK_NO_STORAGE;
    } catch (const eVEKErrorCode& code) {
      result = code;
    } catch (const std::exception& error) {
      vek::LogMessage(eVEKLogError, L"Enumeration stopped: %s\n", VEKUtf8ToWide(error.what()).c_str());
    } catch (...) {
    }
    // Only whole records stay: the next enumeration rebuilds from the first one left incomplete.
    DiscardIncompleteGeometries();
    static const wchar_t kFailure[] = L"Unknown error in CGeometryDB::DoEnumGeometries\n";
    vek::LogMessage(eVEKLogError, L"%s", kFailure);
    try {
      ReportMessage(kFailure);
    } catch (...) {
      // A message callback that throws gets no second chance.
    }
  }
  progress.clear();
  message.clear();
  return result;
}
