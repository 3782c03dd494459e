// The STEP reader module: the kernel's document-aware STEP reader (see system/step_reader.h).
#include "system/step_reader.h"

#include <memory>

#include <IFSelect_ReturnStatus.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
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
#include "system/step_file_queries.h"

namespace VEK_System {

namespace {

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
    reason = ReadFailure(status, messages.FirstFailure());
    return false;
  }
  reason = RepresentationCycle(reader.ChangeReader().StepModel());
  if (!reason.empty()) return false;
  if (reader.Transfer(document) && reader.ChangeReader().NbShapes() > 0) shape = reader.ChangeReader().OneShape();
  parts.lost = FindLostParts(reader.ChangeReader());
  if (shape.IsNull()) {
    reason = NoShapeReason(messages.FirstFailure());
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
