// Questions to a STEP file that a reader has read (see system/step_file_queries.h).
#include "system/step_file_queries.h"

#include <map>
#include <utility>
#include <vector>

#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationRelationship.hxx>
#include <TColStd_SequenceOfAsciiString.hxx>
#include <TCollection_AsciiString.hxx>

namespace VEK_System {

// Searches depth first along the relationships, each an edge from its Rep1 to its Rep2: meeting an
// entity that is still on the current path closes a cycle. Only the first cycle found is reported.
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
  // Open entities are on the current path; Done ones have had all their relationships followed
  // without meeting a cycle, so they need no second visit.
  std::map<const Standard_Transient*, Mark> marks;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(Standard_Transient)& start = model->Value(i);
    if (next.count(start.get()) == 0 || marks.count(start.get()) != 0) continue;
    // Each step holds an entity and the index of its next relationship to follow, which a
    // recursive call would keep on the stack.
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
      // The index moves on before `path` grows, so that coming back to this entity takes its next
      // relationship.
      const Handle(Standard_Transient) to = out->second[path.back().second++];
      const auto mark = marks.find(to.get());
      if (mark == marks.end()) {
        marks[to.get()] = Mark::Open;
        path.emplace_back(to, 0);
      } else if (mark->second == Mark::Open) {
        std::string cycle;
        bool inCycle = false;
        for (const auto& step : path) {
          // Steps before `to` only lead to the cycle and are left out: with the path #1, #2, #3
          // and a relationship from #3 to #2, the text is "#2, #3".
          inCycle = inCycle || step.first == to;
          if (!inCycle) continue;
          if (!cycle.empty()) cycle += ", ";
          cycle += "#" + std::to_string(model->IdentLabel(step.first));
        }
        return "its shape representations refer to each other in a cycle (" + cycle + ")";
      }
    }
  }
  return std::string();
}

std::string FileLengthUnit(STEPControl_Reader& reader) {
  TColStd_SequenceOfAsciiString lengths;
  TColStd_SequenceOfAsciiString angles;
  TColStd_SequenceOfAsciiString solidAngles;
  reader.FileUnits(lengths, angles, solidAngles);
  // Empty when the file gives no length unit; of several, the first one counts.
  if (lengths.IsEmpty()) return std::string();
  TCollection_AsciiString unit = lengths.First();
  unit.LowerCase();
  return unit.ToCString();
}

// A recorded failure goes before the status, which only tells a file without data from one that
// failed otherwise.
std::string ReadFailure(IFSelect_ReturnStatus status, const std::string& firstFailure) {
  if (!firstFailure.empty()) return firstFailure;
  return status == IFSelect_RetVoid ? "it holds no STEP data" : "the STEP reader cannot make sense of it";
}

std::string NoShapeReason(const std::string& firstFailure) {
  std::string reason = "none of its entities gives a shape";
  if (!firstFailure.empty()) reason += " (" + firstFailure + ")";
  return reason;
}

}  // namespace VEK_System
