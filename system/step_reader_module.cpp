// The STEP reader module: the kernel's document-aware STEP reader (see system/step_reader.h).
#include "system/step_reader.h"

#include <map>
#include <memory>
#include <vector>

#include <IFSelect_ReturnStatus.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationRelationship.hxx>
#include <TColStd_SequenceOfAsciiString.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFPrs_DocumentExplorer.hxx>
#include <XCAFPrs_Style.hxx>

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

// Names that the kernel's document makes up for a shape of no name: its kind, or the label that an
// instance refers to ("=>[0:1:1:2]").
bool IsMadeUpName(const std::string& name) {
  for (const char* kind : {"COMPOUND", "COMPSOLID", "SOLID", "SHELL", "FACE", "WIRE", "EDGE", "VERTEX", "SHAPE"})
    if (name == kind) return true;
  return name.compare(0, 3, "=>[") == 0;
}

std::string NameOf(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name)) return std::string();
  const std::string text = TCollection_AsciiString(name->Get()).ToCString();  // UTF-8
  return IsMadeUpName(text) ? std::string() : text;
}

// The attributes of the leaf parts of a document: the name of the part (or of its instance), or
// else of the nearest part or assembly above it that has one, and the colour that the document
// gives it where it lies.
void CollectParts(const Handle(TDocStd_Document) & document, StepPartAttributes& parts) {
  for (XCAFPrs_DocumentExplorer explorer(document, XCAFPrs_DocumentExplorerFlags_OnlyLeafNodes); explorer.More();
       explorer.Next()) {
    const XCAFPrs_DocumentNode& node = explorer.Current();
    PartAttributes attributes;
    for (int depth = explorer.CurrentDepth(); depth >= 0 && attributes.name.empty(); --depth) {
      attributes.name = NameOf(explorer.Current(depth).RefLabel);
      if (attributes.name.empty()) attributes.name = NameOf(explorer.Current(depth).Label);
    }
    if (node.Style.IsSetColorSurf()) {
      attributes.hasColour = true;
      node.Style.GetColorSurf().Values(attributes.colour[0], attributes.colour[1], attributes.colour[2],
                                       Quantity_TOC_sRGB);
    }
    const TopoDS_Shape part = XCAFDoc_ShapeTool::GetShape(node.RefLabel);
    if (part.IsNull()) continue;
    for (TopExp_Explorer solid(part, TopAbs_SOLID); solid.More(); solid.Next())
      parts.Add(solid.Current().Moved(node.Location), attributes);
    for (TopExp_Explorer face(part, TopAbs_FACE, TopAbs_SOLID); face.More(); face.Next())
      parts.Add(face.Current().Moved(node.Location), attributes);
  }
}

// The first length unit the file declares, in lower case.
std::string FileLengthUnit(STEPControl_Reader& reader) {
  TColStd_SequenceOfAsciiString lengths;
  TColStd_SequenceOfAsciiString angles;
  TColStd_SequenceOfAsciiString solidAngles;
  reader.FileUnits(lengths, angles, solidAngles);
  if (lengths.IsEmpty()) return std::string();
  TCollection_AsciiString unit = lengths.First();
  unit.LowerCase();
  return unit.ToCString();
}

bool ReadStepDocument(const std::string& path, TopoDS_Shape& shape, StepPartAttributes& parts, std::string& reason) {
  const ScopedReaderMessages messages;
  // The document of the file's parts, closed again however the read ends.
  const Handle(XCAFApp_Application) application = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  const std::shared_ptr<void> closing(nullptr, [&](void*) { application->Close(document); });
  STEPCAFControl_Reader reader;
  reader.SetColorMode(true);
  reader.SetNameMode(true);
  reader.SetLayerMode(false);
  reader.SetPropsMode(false);
  reader.SetGDTMode(false);
  reader.SetMatMode(false);
  reader.SetViewMode(false);
  const IFSelect_ReturnStatus status = reader.ReadFile(path.c_str());
  if (status != IFSelect_RetDone) {
    reason = !messages.FirstFailure().empty() ? messages.FirstFailure()
             : status == IFSelect_RetVoid     ? "it holds no STEP data"
                                              : "the STEP reader cannot make sense of it";
    return false;
  }
  const std::string cycle = RepresentationCycle(reader.ChangeReader().StepModel());
  if (!cycle.empty()) {
    reason = "its shape representations refer to each other in a cycle (" + cycle + ")";
    return false;
  }
  if (reader.Transfer(document) && reader.ChangeReader().NbShapes() > 0) shape = reader.ChangeReader().OneShape();
  if (shape.IsNull()) {
    reason = "none of its entities gives a shape";
    if (!messages.FirstFailure().empty()) reason += " (" + messages.FirstFailure() + ")";
    return false;
  }
  CollectParts(document, parts);
  parts.fileLengthUnit = FileLengthUnit(reader.ChangeReader());
  return true;
}

}  // namespace

}  // namespace VEK_System

extern "C" __attribute__((visibility("default"))) bool vek_read_step_file(const std::string& path, TopoDS_Shape& shape,
                                                                          VEK_System::StepPartAttributes& parts,
                                                                          std::string& reason) {
  return VEK_System::ReadStepDocument(path, shape, parts, reason);
}
