#include "bench/occt_reading.h"

#include <algorithm>
#include <cctype>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>

namespace vek_bench {

namespace {

bool EndsWith(std::string text, const std::string& tail) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TopoDS_Shape ReadWithOcct(const std::string& path) {
  Message::DefaultMessenger()->ChangePrinters().Clear();
  if (EndsWith(path, ".brep") || EndsWith(path, ".brp")) {
    TopoDS_Shape shape;
    BRep_Builder builder;
    if (!BRepTools::Read(shape, path.c_str(), builder)) return TopoDS_Shape();
    return shape;
  }
  if (!EndsWith(path, ".step") && !EndsWith(path, ".stp")) return TopoDS_Shape();
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return TopoDS_Shape();
  return reader.OneShape();
}

std::vector<TopoDS_Shape> BodyShapes(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Shape> shapes;
  if (shape.IsNull()) return shapes;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) shapes.push_back(e.Current());
  for (TopExp_Explorer e(shape, TopAbs_FACE, TopAbs_SOLID); e.More(); e.Next()) shapes.push_back(e.Current());
  return shapes;
}

}  // namespace vek_bench
