// Free-form solids lofted through closed sections, for hosts, tests and benchmarks.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include "system/occt_body.h"
#include "system/occt_util.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

constexpr int kMaxEdgesPerSection = 10000;
// The degree of the side surfaces across the sections: cubic, so that their control nets stay
// close to them however many sections there are.
constexpr int kLoftDegree = 3;

// The closed curve through a section's points, cut into `edges` edges of equal parameter length.
bool SectionWire(const std::vector<std::array<double, 3>>& points, int edges, TopoDS_Wire& wire) {
  if (points.size() < 3) return false;
  Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!occt::AllFinite(points[i].data(), 3)) return false;
    poles->SetValue(static_cast<int>(i) + 1, gp_Pnt(points[i][0], points[i][1], points[i][2]));
  }
  GeomAPI_Interpolate interpolation(poles, /*periodic=*/Standard_True, Precision::Confusion());
  interpolation.Perform();
  if (!interpolation.IsDone()) return false;
  const Handle(Geom_BSplineCurve) curve = interpolation.Curve();
  const double first = curve->FirstParameter();
  const double length = curve->LastParameter() - first;
  BRepBuilderAPI_MakeWire maker;
  for (int e = 0; e < edges; ++e) {
    BRepBuilderAPI_MakeEdge edge(curve, first + length * e / edges, first + length * (e + 1) / edges);
    if (!edge.IsDone()) return false;
    maker.Add(edge.Edge());
    if (!maker.IsDone()) return false;
  }
  wire = maker.Wire();
  return true;
}

}  // namespace

shared_ptr<IVEKTopolBody> MakeLoft(const std::vector<std::vector<std::array<double, 3>>>& sections,
                                   int edgesPerSection) {
  if (sections.size() < 2 || edgesPerSection < 1 || edgesPerSection > kMaxEdgesPerSection)
    return shared_ptr<IVEKTopolBody>();
  shared_ptr<IVEKTopolBody> body;
  occt::Guarded([&] {
    BRepOffsetAPI_ThruSections loft(/*isSolid=*/Standard_True, /*ruled=*/Standard_False);
    loft.SetMaxDegree(kLoftDegree);
    // Every section has the same number of edges, starting at its first point.
    loft.CheckCompatibility(Standard_False);
    for (const std::vector<std::array<double, 3>>& section : sections) {
      TopoDS_Wire wire;
      if (!SectionWire(section, edgesPerSection, wire)) return vek_long(VEK_NOT_AVAILABLE);
      loft.AddWire(wire);
    }
    loft.Build();
    if (!loft.IsDone() || loft.Shape().IsNull() || !BRepCheck_Analyzer(loft.Shape()).IsValid())
      return vek_long(VEK_NOT_AVAILABLE);
    body = MakeOcctBody(loft.Shape());
    return vek_long(VEK_OK);
  });
  return body;
}

}  // namespace VEK_System
