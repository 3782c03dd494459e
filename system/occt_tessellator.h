// COcctTessellator: a body's mesh made by OCCT's incremental mesher.
//
// The mesher writes its triangulations into the shape it meshes, so it meshes
// a copy of the body's topology (sharing the geometry) and the triangles are
// read into this object's own arrays: the body is unchanged, and every
// tessellator of a body keeps its own triangles.
//
// Numbering: facets run face by face in the body's face order; facet f has
// the vertices 3f, 3f + 1 and 3f + 2; points are the mesh nodes, face by face.
//
// With a facet limit the mesher stops once the faces meshed have more
// triangles than the limit; such a mesh keeps only its count.
#pragma once

#include <cstddef>
#include <vector>

#include <Poly_Triangulation.hxx>
#include <TopoDS_Face.hxx>

#include "object_model/boost_names.h"
#include "system/mesh_cache.h"
#include "vek/kernel_extensions.h"

namespace VEK_System {

class COcctBody;

class COcctTessellator : public IVEKTopolTessellator,
                         public IVEKTopolFacetLimit,
                         public CVEKAPIBaseClass<COcctTessellator> {
 public:
  explicit COcctTessellator(const shared_ptr<COcctBody>& body);

  vek_long GetInterface(boost::any& target) override;
  vek_long SetFacetLimit(int limit) override;

  vek_long Tessellate(bool& ok) override;
  vek_long GetFaceFacets(const shared_ptr<IVEKTopolFace>& face, int& count, int* facets) override;
  vek_long GetFacetCount(int& count) override;
  vek_long GetFacetVertices(int facet, int& count, int* vertices) override;
  vek_long GetVertexPoint(int vertex, int& point) override;
  vek_long GetPointNormal(int point, double normal[3]) override;
  vek_long GetPointCoordinates(int point, double xyz[3]) override;
  vek_long SetSurfaceTolerance(double tolerance) override;
  vek_long SetCurveTolerance(double tolerance) override;
  vek_long SetComputeNormals(bool compute) override;
  // Value 1 (enabled) halves the angular deflection; value 0 (or disabled) keeps the default.
  vek_long SetOption(bool enabled, int value) override;

 private:
  void Clear();
  // Meshes the body and reads the mesh into the arrays; false when that failed.
  bool Mesh();
  // Per face of the body, in its order: the triangulation (null for a face that
  // got none) and the face whose placement and orientation apply to it.
  bool MeshFaces(const MeshSettings& settings, std::vector<Handle(Poly_Triangulation)>& meshes,
                 std::vector<TopoDS_Face>& faces);
  // Appends a face's points, normals and facets; false when the counts would overflow.
  bool AppendFace(const TopoDS_Face& face, const Handle(Poly_Triangulation) & mesh,
                  std::vector<int>& pointsWithoutNormal);
  void NormalsFromFacets(const std::vector<int>& points);
  int FacetCount() const { return static_cast<int>(corners_.size() / 3); }
  int PointCount() const { return static_cast<int>(coordinates_.size() / 3); }

  shared_ptr<COcctBody> body_;
  double surfaceTolerance_ = 0.0;  // 0: derived from the body's size
  double curveTolerance_ = 0.0;    // 0: the surface tolerance
  bool computeNormals_ = false;
  bool finerAngle_ = false;
  int facetLimit_ = 0;  // 0: none

  // Above 0 when the mesh passed the facet limit: its count, and no facets are kept.
  std::size_t countOverLimit_ = 0;

  std::vector<double> coordinates_;  // x, y, z per point
  std::vector<double> normals_;      // x, y, z per point, when normals were asked for
  std::vector<int> corners_;         // three point numbers per facet, counter-clockwise from outside
  std::vector<int> firstFacet_;      // per face, and one past the last face
};

}  // namespace VEK_System
