// The body tessellator's triangles against OCCT's mesher run directly on the same shape.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "object_model/boost_names.h"
#include "system/shape_box.h"
#include "tests/support/occt_shapes.h"
#include "tests/support/temp_folder.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace {

// Every triangle's corners as the tessellator hands them out: the faces in the solid's order, each
// face's triangles in the mesh's order, turned with a reversed face.
std::vector<float> OcctTriangles(const TopoDS_Shape& solid, double deflection) {
  // The float-for-float match in the test below depends on these settings giving the same mesh as
  // the library's own, so a change here or there shows up as a different count or value.
  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection;
  parameters.DeflectionInterior = deflection;
  parameters.Angle = 0.5;
  parameters.InParallel = Standard_False;
  // The constructor meshes at once and stores each face's triangulation on the shape itself, which
  // is where the loop below reads it from.
  BRepMesh_IncrementalMesh mesher(solid, parameters);
  std::vector<float> corners;
  TopTools_IndexedMapOfShape faces;
  // The map holds each face once, in the order it is first met, and counts from 1.
  TopExp::MapShapes(solid, TopAbs_FACE, faces);
  for (int i = 1; i <= faces.Extent(); ++i) {
    const TopoDS_Face& face = TopoDS::Face(faces(i));
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, location);
    // A face the mesher gave no triangulation adds no corners, and the faces after it keep their
    // order.
    if (mesh.IsNull()) continue;
    for (int t = 1; t <= mesh->NbTriangles(); ++t) {
      int n[3];
      mesh->Triangle(t).Get(n[0], n[1], n[2]);
      // A triangulation does not take the face's orientation into account, so on a reversed face
      // the winding is turned here: nodes 1, 2, 3 become 1, 3, 2.
      if (face.Orientation() == TopAbs_REVERSED) std::swap(n[1], n[2]);
      for (const int node : n) {
        // Nodes are stored in the face's local frame. The location moves them into the solid's,
        // and the narrowing to float comes after that step.
        const gp_Pnt p = mesh->Node(node).Transformed(location.Transformation());
        corners.insert(corners.end(),
                       {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())});
      }
    }
  }
  return corners;
}

// The diagonal of the box around every face's box: the model size of a body tessellator that is
// given none.
double DiagonalOfFaceBoxes(const TopoDS_Shape& solid) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(solid, TopAbs_FACE, faces);
  vek::Box all;
  bool empty = true;
  for (int i = 1; i <= faces.Extent(); ++i) {
    vek::Box box;
    // A face whose box cannot be had is left out of the common box.
    if (VEK_System::occt::FaceBox(TopoDS::Face(faces(i)), box)) VEK_System::occt::Widen(all, box, empty);
  }
  return all.Diagonal();
}

// The file is read twice, once by the library and once by BRepTools. OCCT keeps meshes on the
// shape, so sharing one shape would let one side pick up the triangles of the other.
TEST(OcctMesher, GivesTheTessellatorsTrianglesAtTheToleranceOfTheFacesBox) {
  vek_test::TempFolder folder;
  const std::string path = folder.Utf8File("hub.brep");
  ASSERT_TRUE(vek_test::WriteBrep(vek_test::HubWithBlades(3), path));

  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  ASSERT_EQ(VEK_System::LoadModel(path, bodies, error), VEK_OK) << error;
  ASSERT_EQ(bodies.size(), 1u);
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  ASSERT_EQ(tessellator->AddBody(bodies.front()), VEK_OK);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  data->SetFaceMode(0);
  ASSERT_EQ(tessellator->TessellateToData(data), VEK_OK);
  const std::vector<float> library(data->GetVertices(), data->GetVertices() + 3 * data->GetVertexCount());

  TopoDS_Shape shape;
  BRep_Builder builder;
  ASSERT_TRUE(BRepTools::Read(shape, path.c_str(), builder));
  // The explorer stands on the first solid, which corresponds to the single body asserted above.
  const TopExp_Explorer solid(shape, TopAbs_SOLID);
  ASSERT_TRUE(solid.More());
  // The tessellator's default chord tolerance: 0.025 % of the model size.
  const std::vector<float> occt = OcctTriangles(solid.Current(), 0.025 * DiagonalOfFaceBoxes(solid.Current()) / 100);

  // Two empty results would compare equal, so this makes sure there is something to compare.
  ASSERT_GT(occt.size(), 0u);
  ASSERT_EQ(library.size(), occt.size());
  // The comparison is exact, with no tolerance, and stops at the first float that differs.
  for (std::size_t i = 0; i < occt.size(); ++i) ASSERT_EQ(library[i], occt[i]) << "float " << i;
}

}  // namespace
