#include "system/step_reader.h"

#include <map>
#include <vector>

#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationRelationship.hxx>

#include "system/reader_messages.h"

namespace VEK_System {

namespace {

// A cycle among the relationships of a model's representations, as "#10, #20"; empty when there
// is none. The reader follows them from one representation to the next, and around a cycle it
// reads the same shapes again as further bodies.
std::string RepresentationCycle(const Handle(StepData_StepModel) & model) {
  if (model.IsNull()) return std::string();
  std::map<const Standard_Transient*, std::vector<Handle(Standard_Transient)>> next;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(StepRepr_RepresentationRelationship) relationship =
        Handle(StepRepr_RepresentationRelationship)::DownCast(model->Value(i));
    if (relationship.IsNull() || relationship->Rep1().IsNull() || relationship->Rep2().IsNull()) continue;
    next[relationship->Rep1().get()].push_back(relationship->Rep2());
  }
  // Depth first, without recursion: a crafted file may chain any number of them.
  enum class Mark { Open, Done };
  std::map<const Standard_Transient*, Mark> marks;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(Standard_Transient)& start = model->Value(i);
    if (next.count(start.get()) == 0 || marks.count(start.get()) != 0) continue;
    std::vector<std::pair<Handle(Standard_Transient), std::size_t>> path{{start, 0}};
    marks[start.get()] = Mark::Open;
    while (!path.empty()) {
      const Standard_Transient* const at = path.back().first.get();
      const auto out = next.find(at);
      if (out == next.end() || path.back().second == out->second.size()) {
        marks[at] = Mark::Done;
        path.pop_back();
        continue;
      }
      const Handle(Standard_Transient) to = out->second[path.back().second++];
      const auto mark = marks.find(to.get());
      if (mark == marks.end()) {
        marks[to.get()] = Mark::Open;
        path.emplace_back(to, 0);
      } else if (mark->second == Mark::Open) {
        std::string cycle;
        bool inCycle = false;
        for (const auto& step : path) {
          inCycle = inCycle || step.first == to;
          if (!inCycle) continue;
          if (!cycle.empty()) cycle += ", ";
          cycle += "#" + std::to_string(model->IdentLabel(step.first));
        }
        return cycle;
      }
    }
  }
  return std::string();
}

}  // namespace

bool ReadStepFile(const std::string& path, TopoDS_Shape& shape, std::string& reason) {
  const ScopedReaderMessages messages;
  STEPControl_Reader reader;
  const IFSelect_ReturnStatus status = reader.ReadFile(path.c_str());
  if (status != IFSelect_RetDone) {
    reason = !messages.FirstFailure().empty() ? messages.FirstFailure()
             : status == IFSelect_RetVoid     ? "it holds no STEP data"
                                              : "the STEP reader cannot make sense of it";
    return false;
  }
  const std::string cycle = RepresentationCycle(reader.StepModel());
  if (!cycle.empty()) {
    reason = "its shape representations refer to each other in a cycle (" + cycle + ")";
    return false;
  }
  if (reader.TransferRoots() > 0) shape = reader.OneShape();
  if (shape.IsNull()) {
    reason = "none of its entities gives a shape";
    if (!messages.FirstFailure().empty()) reason += " (" + messages.FirstFailure() + ")";
    return false;
  }
  return true;
}

}  // namespace VEK_System
