// The Booleans of kernel bodies: the kernel's general Boolean, and the shortcuts that give the same
// result for less (solids apart, groups of solids apart from each other, a box minus solids well
// inside it), each result body with the history of where its faces came from.
#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <vector>

#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <tbb/parallel_for.h>

#include "object_model/boost_names.h"
#include "system/apart_union.h"
#include "system/boolean_history.h"
#include "system/enclosed_subtraction.h"
#include "system/kernel_builders.h"
#include "system/kernel_threads.h"
#include "system/occt_body.h"
#include "system/occt_util.h"
#include "system/signal_guard.h"
#include "system/volume_balance.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

std::atomic<bool> g_shortcuts{true};

// Values of the Boolean error output.
constexpr vek_long kBooleanFailed = 1;     // the kernel reported errors
constexpr vek_long kBooleanException = 2;  // the kernel threw
constexpr vek_long kBooleanCrashed = 3;    // the kernel crashed (a signal inside its algorithm)

// Throws Standard_Failure when the kernel's builders cannot be loaded.
std::unique_ptr<BRepAlgoAPI_BooleanOperation> MakeBooleanAlgorithm(vek_long operation) {
  switch (operation) {
    case eVEKBooleanUnion:
      return std::unique_ptr<BRepAlgoAPI_BooleanOperation>(Builders().newBoolean(BOPAlgo_FUSE));
    case eVEKBooleanSubtract:
      return std::unique_ptr<BRepAlgoAPI_BooleanOperation>(Builders().newBoolean(BOPAlgo_CUT));
    case eVEKBooleanCommon:
      return std::unique_ptr<BRepAlgoAPI_BooleanOperation>(Builders().newBoolean(BOPAlgo_COMMON));
    default:
      return nullptr;
  }
}

// The threads for the kernel's general Boolean of the inputs (1: its serial mode).
int ThreadsForInputs(const std::vector<shared_ptr<COcctBody>>& inputs) {
  std::size_t faces = 0;
  for (const shared_ptr<COcctBody>& input : inputs) faces += input->FaceObjects().size();
  return ThreadsFor(static_cast<int>(std::min<std::size_t>(faces, INT_MAX)));
}

// Whether a face of an input lies on a surface other than a plane, cylinder, cone, sphere or
// torus. There the kernel is to filter pairs of sub-shapes by oriented boxes as well: slanted and
// twisted free-form parts (blades around a hub) have axis-aligned boxes that meet everywhere, and
// their face-face intersections cost most of the Boolean (with the oriented boxes the fuse of such
// a rotor takes a third of the time). On elementary surfaces the boxes cost more than they save (a
// tenth more on an assembly of axis-aligned parts).
bool AnyFreeForm(const std::vector<shared_ptr<COcctBody>>& inputs) {
  for (const shared_ptr<COcctBody>& input : inputs)
    for (TopExp_Explorer face(input->Shape(), TopAbs_FACE); face.More(); face.Next()) {
      const vek_long kind =
          occt::SurfaceTypeCode(GeomAdaptor_Surface(BRep_Tool::Surface(TopoDS::Face(face.Current()))).GetType());
      if (kind == eVEKSurfaceFreeForm || kind == eVEKSurfaceAny) return true;
    }
  return false;
}

}  // namespace

void SetBooleanShortcuts(bool allowed) { g_shortcuts = allowed; }

bool GetBooleanShortcuts() { return g_shortcuts; }

vek_long COcctBody::Boolean(vek_long operation, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools,
                            vek_long& error, vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
  error = 0;
  results.resize(0);
  bool known = MakeBooleanAlgorithm(operation) != nullptr;
  // The inputs in the history's order: this body, then the tools.
  std::vector<shared_ptr<COcctBody>> inputs = {shared_from_this()};
  for (const shared_ptr<IVEKTopolBody>& tool : tools) {
    const shared_ptr<COcctBody> body = boost::dynamic_pointer_cast<COcctBody>(tool);
    if (!body) known = false;
    else inputs.push_back(body);
  }
  if (!known) {
    error = VEK_INVALID_ARGUMENT;
    return VEK_INVALID_ARGUMENT;
  }

  std::vector<shared_ptr<COcctBody>> pieces;
  if (inputs.size() == 1) {
    // Nothing to combine with: union and subtraction leave the body as it is,
    // the common part with nothing is nothing.
    if (operation != eVEKBooleanCommon) {
      shared_ptr<COcctBody> copy;
      if (CopyWithHistory(copy) != VEK_OK) error = kBooleanException;
      else pieces.push_back(copy);
    }
  } else if (operation == eVEKBooleanUnion && GetBooleanShortcuts()) {
    error = Unite(inputs, pieces);
  } else if (operation != eVEKBooleanSubtract || !GetBooleanShortcuts() || !SubtractEnclosed(inputs, pieces)) {
    const int threads = ThreadsForInputs(inputs);
    RunWithThreads(threads, [&] { error = GeneralBoolean(operation, inputs, threads > 1, pieces); });
  }
  if (error != 0) pieces.clear();
  // What is made of a suspect body is suspect too.
  if (std::any_of(inputs.begin(), inputs.end(), [](const shared_ptr<COcctBody>& input) { return input->suspect_; }))
    for (const shared_ptr<COcctBody>& piece : pieces)
      if (piece) piece->suspect_ = true;
  results.assign(pieces.begin(), pieces.end());
  return VEK_OK;
}

vek_long COcctBody::Unite(const std::vector<shared_ptr<COcctBody>>& inputs,
                          std::vector<shared_ptr<COcctBody>>& pieces) {
  std::vector<TopoDS_Shape> shapes;
  for (const shared_ptr<COcctBody>& input : inputs) shapes.push_back(input->Shape());
  std::vector<std::vector<std::size_t>> groups;
  try {
    groups = ApartGroups(shapes);
  } catch (const Standard_Failure&) {
    groups.clear();  // the general Boolean will tell
  }
  if (groups.size() == inputs.size() && PlaceApart(inputs, pieces)) return 0;
  if (groups.size() <= 1 || groups.size() == inputs.size()) {
    const int threads = ThreadsForInputs(inputs);
    vek_long error = 0;
    RunWithThreads(threads, [&] { error = GeneralBoolean(eVEKBooleanUnion, inputs, threads > 1, pieces); });
    return error;
  }

  // The groups lie apart: each group of several solids is united on its own, the single solids are
  // placed side by side, and the unions run in parallel. Each result body knows its own group's
  // history. The pieces come in the order of the groups' first inputs, however the work is shared.
  std::vector<std::vector<shared_ptr<COcctBody>>> jobs;
  std::size_t singles = groups.size();  // the job of the single solids
  for (const std::vector<std::size_t>& group : groups) {
    if (group.size() == 1 && singles < jobs.size()) {
      jobs[singles].push_back(inputs[group.front()]);
      continue;
    }
    if (group.size() == 1) singles = jobs.size();
    jobs.emplace_back();
    for (const std::size_t input : group) jobs.back().push_back(inputs[input]);
  }
  std::vector<std::vector<shared_ptr<COcctBody>>> jobPieces(jobs.size());
  std::vector<vek_long> errors(jobs.size(), 0);
  const auto unite = [&](std::size_t job) {
    if (job == singles && PlaceApart(jobs[job], jobPieces[job])) return;
    errors[job] = GeneralBoolean(eVEKBooleanUnion, jobs[job], ThreadsForInputs(jobs[job]) > 1, jobPieces[job]);
  };
  const int threads = GetThreadCount();
  if (threads <= 1) {
    for (std::size_t job = 0; job < jobs.size(); ++job) unite(job);
  } else {
    RunWithThreads(threads, [&] { tbb::parallel_for(std::size_t{0}, jobs.size(), unite); });
  }
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (errors[job] != 0) return errors[job];
    pieces.insert(pieces.end(), jobPieces[job].begin(), jobPieces[job].end());
  }
  return 0;
}

vek_long COcctBody::GeneralBoolean(vek_long operation, const std::vector<shared_ptr<COcctBody>>& inputs, bool parallel,
                                   std::vector<shared_ptr<COcctBody>>& pieces) {
  const vek_long error = RunGeneralBoolean(operation, inputs, parallel, 0.0, pieces);
  if (error != 0) return error;
  // Of solids, the volumes tell whether the result can be right; of sheets (the common part of two
  // faces), the areas.
  const int kind = occt::ClassifyShape(inputs.front()->Shape());
  if (kind != eVEKBodySolid && (kind != eVEKBodySheet || operation != eVEKBooleanCommon)) return error;
  std::vector<double> inputMeasures;
  std::vector<TopoDS_Shape> tools;
  for (const shared_ptr<COcctBody>& input : inputs) {
    if (occt::ClassifyShape(input->Shape()) != kind) return error;
    inputMeasures.push_back(input->MassProperties()[3]);
    if (input != inputs.front()) tools.push_back(input->Shape());
  }
  const bool enclosed =
      kind == eVEKBodySolid && operation == eVEKBooleanSubtract && ToolsWellInsideBox(inputs.front()->Shape(), tools);
  const VolumeBalance balance(operation, inputMeasures, enclosed);
  const auto balanced = [&](const std::vector<shared_ptr<COcctBody>>& result) {
    std::vector<double> measures;
    for (const shared_ptr<COcctBody>& piece : result) {
      // A solid may come with edges of its own inside it (the kernel's own result, sound).
      const TopAbs_ShapeEnum part = kind == eVEKBodySolid ? TopAbs_SOLID : TopAbs_FACE;
      if (!piece || !TopExp_Explorer(piece->Shape(), part).More()) return false;
      measures.push_back(piece->MassProperties()[3]);
    }
    return balance.Holds(measures);
  };
  if (balanced(pieces)) return error;
  // The kernel's own remedy: the Boolean again, with sub-shapes as near as a fuzzy tolerance taken
  // as touching.
  double diagonal = 0.0;
  for (const shared_ptr<COcctBody>& input : inputs) diagonal = std::max(diagonal, input->Diagonal());
  for (const double fuzzy : {1e-6 * diagonal, 1e-5 * diagonal}) {
    std::vector<shared_ptr<COcctBody>> again;
    if (RunGeneralBoolean(operation, inputs, parallel, fuzzy, again) == 0 && balanced(again)) {
      pieces.swap(again);
      return error;
    }
  }
  // Kept, but marked; a result of nothing cannot carry the mark: the Boolean failed.
  if (pieces.empty()) return kBooleanFailed;
  for (const shared_ptr<COcctBody>& piece : pieces)
    if (piece) piece->suspect_ = true;
  return error;
}

vek_long COcctBody::RunGeneralBoolean(vek_long operation, const std::vector<shared_ptr<COcctBody>>& inputs,
                                      bool parallel, double fuzzy, std::vector<shared_ptr<COcctBody>>& pieces) {
  std::unique_ptr<BRepAlgoAPI_BooleanOperation> algorithm;
  try {
    algorithm = MakeBooleanAlgorithm(operation);
  } catch (const Standard_Failure&) {
    return kBooleanException;  // the kernel's builders could not be loaded
  }
  vek_long error = 0;
  // A crash inside the kernel's algorithm is a failed Boolean, not a dead host; it may take as long
  // as it needs.
  int signal = 0;
  const GuardEnd end = RunGuarded(
      [&] {
        try {
          // The algorithm may change the tolerances of its operands' sub-shapes as it goes: it runs
          // on copies of their topology (sharing their geometry), so that the bodies stay untouched.
          // Its own non-destructive mode, which copies each sub-shape it changes, takes a quarter
          // longer on assemblies.
          std::vector<TopoDS_Shape> operands;
          TopTools_ListOfShape arguments;
          TopTools_ListOfShape toolShapes;
          for (const shared_ptr<COcctBody>& input : inputs) {
            operands.push_back(BRepBuilderAPI_Copy(input->Shape(), Standard_False, Standard_False).Shape());
            (operands.size() == 1 ? arguments : toolShapes).Append(operands.back());
          }
          algorithm->SetArguments(arguments);
          algorithm->SetTools(toolShapes);
          algorithm->SetRunParallel(parallel ? Standard_True : Standard_False);
          algorithm->SetUseOBB(AnyFreeForm(inputs) ? Standard_True : Standard_False);
          if (fuzzy > 0.0) Builders().setFuzzyValue(*algorithm, fuzzy);
          algorithm->Build();
          if (!algorithm->IsDone() || algorithm->HasErrors()) {
            error = kBooleanFailed;
            return;
          }
          const std::shared_ptr<BooleanHistory> history = StartHistory(inputs, operands, *algorithm);
          // Coplanar pieces of faces and collinear pieces of edges are merged back.
          bool simplified = true;
          try {
            Builders().simplifyResult(*algorithm);
          } catch (const Standard_Failure&) {
            simplified = false;  // the unsimplified result is still sound
          }
          const bool historyKnown = history && FinishHistory(*history, *algorithm);
          for (const TopoDS_Shape& piece : occt::SplitIntoBodies(algorithm->Shape())) {
            const shared_ptr<COcctBody> body = MakeOcctBody(piece);
            if (body && historyKnown) body->history_ = history;
            if (body) body->simplified_ = simplified;
            pieces.push_back(body);
          }
        } catch (const Standard_Failure&) {
          error = kBooleanException;
        } catch (const std::exception&) {
          error = kBooleanException;
        }
      },
      0.0, signal);
  if (end != GuardEnd::Done) {
    // The abandoned algorithm's memory is lost rather than freed in an unknown state.
    (void)algorithm.release();
    error = kBooleanCrashed;
  }
  if (error != 0) pieces.clear();
  return error;
}

bool COcctBody::PlaceApart(const std::vector<shared_ptr<COcctBody>>& inputs,
                           std::vector<shared_ptr<COcctBody>>& pieces) {
  try {
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (const shared_ptr<COcctBody>& input : inputs) builder.Add(all, input->Shape());
    const std::shared_ptr<BooleanHistory> history = std::make_shared<BooleanHistory>(inputs, all, BRepTools_History());
    // As after the Boolean, coplanar pieces of faces and collinear pieces of edges are merged;
    // solids that a Boolean made have had theirs merged already.
    TopoDS_Shape result = all;
    if (!AllSimplified(inputs)) {
      Handle(BRepTools_History) merging;
      result = occt::MergeSameDomain(all, merging);
      history->Simplified(result, merging);
    } else {
      history->Simplified(result, Handle(BRepTools_History)());
    }
    std::vector<shared_ptr<COcctBody>> bodies;
    for (const TopoDS_Shape& piece : occt::SplitIntoBodies(result)) {
      bodies.push_back(MakeOcctBody(piece));
      if (!bodies.back()) continue;
      bodies.back()->history_ = history;
      bodies.back()->simplified_ = true;
    }
    pieces.swap(bodies);
    return true;
  } catch (const Standard_Failure&) {
    return false;  // the general Boolean will tell
  }
}

bool COcctBody::SubtractEnclosed(const std::vector<shared_ptr<COcctBody>>& inputs,
                                 std::vector<shared_ptr<COcctBody>>& pieces) {
  try {
    std::vector<TopoDS_Shape> tools;
    for (std::size_t t = 1; t < inputs.size(); ++t) tools.push_back(inputs[t]->Shape());
    TopoDS_Shape voids;
    if (!SubtractEnclosedSolids(shape_, tools, voids)) return false;
    // Every face of the result is a face of an input, untouched; as after the Boolean, coplanar
    // pieces of faces and collinear pieces of edges are merged.
    const std::shared_ptr<BooleanHistory> history =
        std::make_shared<BooleanHistory>(inputs, voids, BRepTools_History());
    // The general Boolean's simplification may merge faces of a tool that the tool's own did not.
    Handle(BRepTools_History) merging;
    const TopoDS_Shape result = occt::MergeSameDomain(voids, merging);
    history->Simplified(result, merging);
    const shared_ptr<COcctBody> body = MakeOcctBody(result);
    if (!body) return false;
    body->history_ = history;
    body->simplified_ = true;
    pieces.assign(1, body);
    return true;
  } catch (const Standard_Failure&) {
    return false;  // the general Boolean will tell
  }
}

bool COcctBody::AllSimplified(const std::vector<shared_ptr<COcctBody>>& inputs) {
  return std::all_of(inputs.begin(), inputs.end(),
                     [](const shared_ptr<COcctBody>& input) { return input->simplified_; });
}

vek_long COcctBody::CopyWithHistory(shared_ptr<COcctBody>& copy) {
  copy = MakeOcctBody(shape_);
  if (!copy) return VEK_NOT_AVAILABLE;
  copy->simplified_ = simplified_;
  // Every face of the copy is the same face of this body.
  try {
    const std::shared_ptr<BooleanHistory> origins = std::make_shared<BooleanHistory>(
        std::vector<shared_ptr<COcctBody>>{shared_from_this()}, shape_, BRepTools_History());
    origins->Simplified(shape_, Handle(BRepTools_History)());
    copy->history_ = origins;
  } catch (const Standard_Failure&) {
    // The copy stands without a history.
  }
  return VEK_OK;
}

}  // namespace VEK_System
