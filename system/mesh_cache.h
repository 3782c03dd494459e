// Meshes of shapes that several bodies share, such as the instances of one
// part in an assembly: a body that shares its shape with a body meshed before
// at the same settings reuses that mesh instead of meshing again.
//
// Meshes are kept per shape (without its placement: the triangulations are in
// the coordinates of the faces' own shapes) and per mesh settings. The cache
// is bounded by the number of triangles it holds; the oldest meshes go first.
// Bodies may be meshed on several threads at once: the cache takes a lock.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include <Poly_Triangulation.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>

namespace VEK_System {

struct MeshSettings {
  double curveDeflection;
  double surfaceDeflection;
  double angle;
};

class MeshCache {
 public:
  // The cache of the system module.
  static MeshCache& Instance();

  explicit MeshCache(std::size_t maxTriangles) : maxTriangles_(maxTriangles) {}

  // The triangulations of the shape's faces, in the order of its indexed face
  // map (null where a face has none); false when the shape was not meshed at
  // these settings.
  bool Find(const TopoDS_Shape& shape, const MeshSettings& settings,
            std::vector<Handle(Poly_Triangulation)>& faces) const;
  // Keeps the faces' triangulations of a shape meshed at these settings.
  void Store(const TopoDS_Shape& shape, const MeshSettings& settings,
             const std::vector<Handle(Poly_Triangulation)>& faces);

  std::size_t TriangleCount() const;

 private:
  struct Key {
    const TopoDS_TShape* shape;
    double curveDeflection;
    double surfaceDeflection;
    double angle;
    bool operator<(const Key& other) const;
  };
  struct Entry {
    Key key;
    Handle(TopoDS_TShape) shape;  // keeps the key's address from being reused
    std::vector<Handle(Poly_Triangulation)> faces;
    std::size_t triangles;
  };

  static Key MakeKey(const TopoDS_Shape& shape, const MeshSettings& settings);

  mutable std::mutex mutex_;
  std::size_t maxTriangles_;
  std::size_t triangles_ = 0;
  std::list<Entry> entries_;  // oldest first
  std::map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace VEK_System
