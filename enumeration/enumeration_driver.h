// One enumeration over a database's parts: the stored input turned into geometry records, reusing
// the leading records that still match their groups and building the rest with their face data.
#pragma once

#include <list>
#include <vector>

#include "enumeration/enumeration.h"
#include "enumeration/enumeration_step.h"
#include "enumeration/face_candidate.h"
#include "enumeration/face_history_resolution.h"

struct ToleranceSetting;

namespace vek {

struct DatabaseParts;
class EnumerationEvents;

class EnumerationDriver {
 public:
  EnumerationDriver(DatabaseParts& parts, EnumerationEvents& events,
                    const EnumerationOptions& options = EnumerationOptions())
      : parts_(parts), events_(events), options_(options) {}

  // Runs the enumeration; exceptions reach the caller.
  void Run();
  // One step per stored group, with copies of its bodies; each body is copied once.
  void BuildSteps(std::list<EnumerationStep>& steps);

 private:
  // Replaces the model's body lists that differ from the stored input; any change discards every
  // record.
  void DetectChanges();
  // Walks the steps, reusing matching records and building the others; returns the index of the
  // first record built, or -1.
  vek_long BuildRecords(std::vector<EnumerationStep>& steps, ToleranceSetting& setting);
  // With several kind-0 steps, the step's bodies become the first step's bodies followed by the
  // box-clipped bodies of the kind-0 steps that directly follow it.
  void GatherKindZeroBodies(std::vector<EnumerationStep>& steps, std::size_t i, const CBodyList& firstStepCopies);
  // The faces of the primary bodies that take part in face building.
  std::list<FaceCandidate> CollectInputFaces();

  DatabaseParts& parts_;
  EnumerationEvents& events_;
  EnumerationOptions options_;
  // The bodies each kind-0 record built in this run was united from; they stay alive for the face
  // data, whose overlaps the union's history resolves.
  RecordUnions unions_;
};

}  // namespace vek
