#include "system/occt_tessellator.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Tool.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/kernel_threads.h"
#include "system/limited_mesh.h"
#include "system/mesh_cache.h"
#include "system/occt_body.h"
#include "system/occt_face.h"
#include "system/occt_util.h"

namespace VEK_System {

namespace {

// Deflections relative to the body's diagonal: the default when none was set,
// and the floor that keeps a tiny tolerance from asking for an unbounded mesh.
constexpr double kDefaultRelativeDeflection = 1e-3;
constexpr double kMinimumRelativeDeflection = 1e-5;
// Angular deflections (radians): the mesher's default and the finer one of option 1.
constexpr double kDefaultAngle = 0.5;
constexpr double kFinerAngle = 0.25;
constexpr int kFinerAngleOption = 1;

// 0 asks for the default relative to the body, as when no tolerance was set.
bool ValidTolerance(double tolerance) { return std::isfinite(tolerance) && tolerance >= 0.0; }

}  // namespace

COcctTessellator::COcctTessellator(const shared_ptr<COcctBody>& body) : body_(body) {}

vek_long COcctTessellator::GetInterface(boost::any& target) {
  return vek::QueryInterface<IVEKTopolFacetLimit, IVEKTopolTessellator>(this, target);
}

vek_long COcctTessellator::SetFacetLimit(int limit) {
  if (limit < 0) return VEK_INVALID_ARGUMENT;
  facetLimit_ = limit;
  return VEK_OK;
}

void COcctTessellator::Clear() {
  countOverLimit_ = 0;
  coordinates_.clear();
  normals_.clear();
  corners_.clear();
  firstFacet_.clear();
}

vek_long COcctTessellator::Tessellate(bool& ok) {
  ok = false;
  Clear();
  const vek_long result = occt::Guarded([&] {
    ok = Mesh();
    return vek_long(VEK_OK);
  });
  if (result != VEK_OK || !ok) {
    Clear();
    ok = false;
  }
  return VEK_OK;
}

bool COcctTessellator::Mesh() {
  const double surfaceTolerance =
      surfaceTolerance_ > 0.0 ? surfaceTolerance_ : kDefaultRelativeDeflection * body_->Diagonal();
  const double curveTolerance = curveTolerance_ > 0.0 ? curveTolerance_ : surfaceTolerance;
  // The floor matters only for tolerances near the body's size times kMinimumRelativeDeflection. A
  // bound on the size mostly shows that it cannot, without the exact box, which may need the
  // optimiser; where it may, the floor is taken from the exact box.
  double floor = Precision::Confusion();
  if (std::min(curveTolerance, surfaceTolerance) < kMinimumRelativeDeflection * body_->DiagonalBound())
    floor = std::max(kMinimumRelativeDeflection * body_->Diagonal(), floor);
  const MeshSettings settings{std::max(curveTolerance, floor), std::max(surfaceTolerance, floor),
                              finerAngle_ ? kFinerAngle : kDefaultAngle};

  std::vector<Handle(Poly_Triangulation)> meshes;
  std::vector<TopoDS_Face> faces;
  if (!MeshFaces(settings, meshes, faces)) return false;
  if (countOverLimit_ > 0) return true;

  // The arrays get their whole size at once: growing them step by step costs a copy and fresh
  // memory at every step, which shows on large meshes.
  std::size_t nodes = 0;
  std::size_t triangles = 0;
  for (const Handle(Poly_Triangulation) & mesh : meshes)
    if (!mesh.IsNull()) {
      nodes += static_cast<std::size_t>(mesh->NbNodes());
      triangles += static_cast<std::size_t>(mesh->NbTriangles());
    }
  if (nodes > static_cast<std::size_t>(INT_MAX) || triangles > static_cast<std::size_t>(INT_MAX) / 3) return false;
  coordinates_.reserve(3 * nodes);
  if (computeNormals_) normals_.reserve(3 * nodes);
  corners_.reserve(3 * triangles);
  firstFacet_.reserve(faces.size() + 1);
  std::vector<int> pointsWithoutNormal;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    firstFacet_.push_back(FacetCount());
    if (!AppendFace(faces[i], meshes[i], pointsWithoutNormal)) return false;
  }
  firstFacet_.push_back(FacetCount());
  if (!pointsWithoutNormal.empty()) NormalsFromFacets(pointsWithoutNormal);
  return !corners_.empty();
}

bool COcctTessellator::MeshFaces(const MeshSettings& settings, std::vector<Handle(Poly_Triangulation)>& meshes,
                                 std::vector<TopoDS_Face>& faces) {
  const TopoDS_Shape& shape = body_->Shape();
  const std::vector<shared_ptr<COcctFace>>& faceObjects = body_->FaceObjects();
  // A cached mesh is whole: over the limit or not, it costs nothing more.
  if (MeshCache::Instance().Find(shape, settings, meshes) && meshes.size() == faceObjects.size()) {
    for (const shared_ptr<COcctFace>& face : faceObjects) faces.push_back(face->Face());
    return true;
  }
  meshes.clear();

  // A copy of the topology that shares the geometry: the mesh goes there.
  BRepBuilderAPI_Copy copier(shape, /*copyGeom=*/false, /*copyMesh=*/false);
  const TopoDS_Shape copy = copier.Shape();
  TopTools_IndexedMapOfShape copyFaces;
  TopExp::MapShapes(copy, TopAbs_FACE, copyFaces);
  if (static_cast<std::size_t>(copyFaces.Extent()) != faceObjects.size()) return false;

  IMeshTools_Parameters parameters;
  parameters.Deflection = settings.curveDeflection;
  parameters.DeflectionInterior = settings.surfaceDeflection;
  parameters.Angle = settings.angle;
  const int threads = ThreadsFor(copyFaces.Extent());
  parameters.InParallel = threads > 1 ? Standard_True : Standard_False;
  LimitedMeshResult result;
  RunWithThreads(threads,
                 [&] { result = MeshWithTriangleLimit(copy, parameters, static_cast<std::size_t>(facetLimit_)); });
  if (result.overLimit) {
    countOverLimit_ = result.triangles;
    return true;
  }

  // The copy keeps the structure, so face i of the copy is face i of the body;
  // its meshes serve other bodies of the same shape when the placements agree.
  bool samePlacement = true;
  for (int i = 1; i <= copyFaces.Extent(); ++i) {
    const TopoDS_Face& face = TopoDS::Face(copyFaces(i));
    const TopoDS_Face& original = faceObjects[i - 1]->Face();
    samePlacement =
        samePlacement && face.Location().IsEqual(original.Location()) && face.Orientation() == original.Orientation();
    TopLoc_Location location;
    meshes.push_back(BRep_Tool::Triangulation(face, location));
    faces.push_back(face);
  }
  if (samePlacement) MeshCache::Instance().Store(shape, settings, meshes);
  return true;
}

bool COcctTessellator::AppendFace(const TopoDS_Face& face, const Handle(Poly_Triangulation) & mesh,
                                  std::vector<int>& pointsWithoutNormal) {
  if (mesh.IsNull() || mesh->NbTriangles() == 0) return true;
  const int nodes = mesh->NbNodes();
  if (static_cast<std::size_t>(PointCount()) + nodes > static_cast<std::size_t>(INT_MAX) ||
      static_cast<std::size_t>(FacetCount()) + mesh->NbTriangles() > static_cast<std::size_t>(INT_MAX) / 3)
    return false;

  // The mesh lies in the coordinates of the face's own shape.
  const int base = PointCount();
  const TopLoc_Location& location = face.Location();
  const gp_Trsf& placement = location.Transformation();
  for (int k = 1; k <= nodes; ++k) {
    gp_Pnt node = mesh->Node(k);
    if (!location.IsIdentity()) node.Transform(placement);
    coordinates_.insert(coordinates_.end(), {node.X(), node.Y(), node.Z()});
  }

  const bool reversed = face.Orientation() == TopAbs_REVERSED;
  if (computeNormals_) {
    TopLoc_Location surfaceLocation;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, surfaceLocation);
    const gp_Trsf& surfacePlacement = surfaceLocation.Transformation();
    for (int k = 1; k <= nodes; ++k) {
      gp_Dir normal;
      if (!mesh->HasUVNodes() ||
          !occt::SurfaceNormal(surface, reversed, mesh->UVNode(k).X(), mesh->UVNode(k).Y(), normal)) {
        pointsWithoutNormal.push_back(base + k - 1);
        normals_.insert(normals_.end(), {0.0, 0.0, 0.0});
        continue;
      }
      if (!surfaceLocation.IsIdentity()) normal.Transform(surfacePlacement);
      normals_.insert(normals_.end(), {normal.X(), normal.Y(), normal.Z()});
    }
  }

  for (int t = 1; t <= mesh->NbTriangles(); ++t) {
    int a = 0;
    int b = 0;
    int c = 0;
    mesh->Triangle(t).Get(a, b, c);
    if (a < 1 || a > nodes || b < 1 || b > nodes || c < 1 || c > nodes) continue;
    // Counter-clockwise seen from outside: a reversed face turns its triangles.
    if (reversed) std::swap(b, c);
    corners_.insert(corners_.end(), {base + a - 1, base + b - 1, base + c - 1});
  }
  return true;
}

void COcctTessellator::NormalsFromFacets(const std::vector<int>& points) {
  // Where the surface gives no normal (points are in increasing order), the
  // facets around the point give one: the sum of their area-weighted normals.
  for (std::size_t f = 0; f < corners_.size(); f += 3) {
    const gp_XYZ p0 = occt::ToXYZ(&coordinates_[3 * static_cast<std::size_t>(corners_[f])]);
    const gp_XYZ p1 = occt::ToXYZ(&coordinates_[3 * static_cast<std::size_t>(corners_[f + 1])]);
    const gp_XYZ p2 = occt::ToXYZ(&coordinates_[3 * static_cast<std::size_t>(corners_[f + 2])]);
    const gp_XYZ facetNormal = (p1 - p0).Crossed(p2 - p0);
    for (int k = 0; k < 3; ++k) {
      const std::size_t point = static_cast<std::size_t>(corners_[f + k]);
      if (!std::binary_search(points.begin(), points.end(), corners_[f + k])) continue;
      for (int axis = 0; axis < 3; ++axis) normals_[3 * point + axis] += facetNormal.Coord(axis + 1);
    }
  }
  for (const int point : points) {
    double* normal = &normals_[3 * static_cast<std::size_t>(point)];
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length > 0.0)
      for (int axis = 0; axis < 3; ++axis) normal[axis] /= length;
  }
}

vek_long COcctTessellator::GetFaceFacets(const shared_ptr<IVEKTopolFace>& face, int& count, int* facets) {
  const COcctFace* occtFace = dynamic_cast<const COcctFace*>(face.get());
  if (occtFace == nullptr) return VEK_INVALID_ARGUMENT;
  if (!occtFace->BelongsTo(body_.get())) return VEK_NOT_AVAILABLE;
  const int index = occtFace->Index();
  if (index < 0 || static_cast<std::size_t>(index) + 1 >= firstFacet_.size()) {
    // Not tessellated (yet): no facets.
    count = 0;
    return VEK_OK;
  }
  const int first = firstFacet_[index];
  count = firstFacet_[index + 1] - first;
  if (facets != nullptr)
    for (int k = 0; k < count; ++k) facets[k] = first + k;
  return VEK_OK;
}

vek_long COcctTessellator::GetFacetCount(int& count) {
  count = countOverLimit_ > 0 ? static_cast<int>(std::min<std::size_t>(countOverLimit_, INT_MAX)) : FacetCount();
  return VEK_OK;
}

vek_long COcctTessellator::GetFacetVertices(int facet, int& count, int* vertices) {
  if (facet < 0 || facet >= FacetCount()) return VEK_INVALID_ARGUMENT;
  count = 3;
  if (vertices != nullptr)
    for (int k = 0; k < 3; ++k) vertices[k] = 3 * facet + k;
  return VEK_OK;
}

vek_long COcctTessellator::GetVertexPoint(int vertex, int& point) {
  if (vertex < 0 || static_cast<std::size_t>(vertex) >= corners_.size()) return VEK_INVALID_ARGUMENT;
  point = corners_[vertex];
  return VEK_OK;
}

vek_long COcctTessellator::GetPointNormal(int point, double normal[3]) {
  if (point < 0 || point >= PointCount()) return VEK_INVALID_ARGUMENT;
  if (normals_.empty()) return VEK_NOT_AVAILABLE;
  std::copy_n(&normals_[3 * static_cast<std::size_t>(point)], 3, normal);
  return VEK_OK;
}

vek_long COcctTessellator::GetPointCoordinates(int point, double xyz[3]) {
  if (point < 0 || point >= PointCount()) return VEK_INVALID_ARGUMENT;
  std::copy_n(&coordinates_[3 * static_cast<std::size_t>(point)], 3, xyz);
  return VEK_OK;
}

vek_long COcctTessellator::SetSurfaceTolerance(double tolerance) {
  if (!ValidTolerance(tolerance)) return VEK_INVALID_ARGUMENT;
  surfaceTolerance_ = tolerance;
  return VEK_OK;
}

vek_long COcctTessellator::SetCurveTolerance(double tolerance) {
  if (!ValidTolerance(tolerance)) return VEK_INVALID_ARGUMENT;
  curveTolerance_ = tolerance;
  return VEK_OK;
}

vek_long COcctTessellator::SetComputeNormals(bool compute) {
  computeNormals_ = compute;
  return VEK_OK;
}

vek_long COcctTessellator::SetOption(bool enabled, int value) {
  if (value != 0 && value != kFinerAngleOption) return VEK_INVALID_ARGUMENT;
  finerAngle_ = enabled && value == kFinerAngleOption;
  return VEK_OK;
}

}  // namespace VEK_System
