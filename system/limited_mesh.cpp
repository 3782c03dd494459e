#include "system/limited_mesh.h"

#include <atomic>

#include <BRepMesh_Context.hxx>
#include <BRepMesh_DelabellaMeshAlgoFactory.hxx>
#include <BRepMesh_FaceDiscret.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepMesh_MeshAlgoFactory.hxx>
#include <BRep_Tool.hxx>
#include <IMeshData_Face.hxx>
#include <IMeshTools_MeshAlgo.hxx>
#include <IMeshTools_MeshAlgoFactory.hxx>
#include <OSD_Environment.hxx>
#include <Poly_Triangulation.hxx>
#include <TCollection_AsciiString.hxx>

namespace VEK_System {

namespace {

// Meshes a face with the kernel's algorithm and adds its triangles to the count; once the count is
// above the limit (0: none), starts no further face.
class CountingAlgo : public IMeshTools_MeshAlgo {
 public:
  CountingAlgo(const Handle(IMeshTools_MeshAlgo) & algo, std::atomic<std::size_t>& triangles, std::size_t limit)
      : algo_(algo), triangles_(triangles), limit_(limit) {}

  void Perform(const IMeshData::IFaceHandle& face, const IMeshTools_Parameters& parameters,
               const Message_ProgressRange& range) override {
    if (limit_ > 0 && triangles_.load() > limit_) return;
    algo_->Perform(face, parameters, range);
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face->GetFace(), location);
    if (!mesh.IsNull()) triangles_ += static_cast<std::size_t>(mesh->NbTriangles());
  }

 private:
  Handle(IMeshTools_MeshAlgo) algo_;
  std::atomic<std::size_t>& triangles_;
  std::size_t limit_;
};

class CountingFactory : public IMeshTools_MeshAlgoFactory {
 public:
  CountingFactory(const Handle(IMeshTools_MeshAlgoFactory) & factory, std::atomic<std::size_t>& triangles,
                  std::size_t limit)
      : factory_(factory), triangles_(triangles), limit_(limit) {}

  Handle(IMeshTools_MeshAlgo)
      GetAlgo(const GeomAbs_SurfaceType type, const IMeshTools_Parameters& parameters) const override {
    Handle(IMeshTools_MeshAlgo) algo = factory_->GetAlgo(type, parameters);
    if (algo.IsNull()) return algo;
    return new CountingAlgo(algo, triangles_, limit_);
  }

 private:
  Handle(IMeshTools_MeshAlgoFactory) factory_;
  std::atomic<std::size_t>& triangles_;
  std::size_t limit_;
};

// The algorithm the kernel's own context would choose: the one named, or for the default the one
// its environment variable CSF_MeshAlgo names ("watson" or 0, "delabella" or 1), else Watson's.
IMeshTools_MeshAlgoType ChosenAlgo(IMeshTools_MeshAlgoType type) {
  if (type != IMeshTools_MeshAlgoType_DEFAULT) return type;
  TCollection_AsciiString name = OSD_Environment("CSF_MeshAlgo").Value();
  name.LowerCase();
  return name == "delabella" || name == "1" ? IMeshTools_MeshAlgoType_Delabella : IMeshTools_MeshAlgoType_Watson;
}

Handle(IMeshTools_MeshAlgoFactory) AlgoFactory(IMeshTools_MeshAlgoType type) {
  if (type == IMeshTools_MeshAlgoType_Delabella) return new BRepMesh_DelabellaMeshAlgoFactory();
  return new BRepMesh_MeshAlgoFactory();
}

}  // namespace

LimitedMeshResult MeshWithTriangleLimit(const TopoDS_Shape& shape, const IMeshTools_Parameters& parameters,
                                        std::size_t limit) {
  std::atomic<std::size_t> triangles{0};
  IMeshTools_Parameters chosen = parameters;
  chosen.MeshAlgo = ChosenAlgo(parameters.MeshAlgo);
  // The kernel's own context, whose face step counts the triangles of each face it meshes.
  Handle(BRepMesh_Context) context = new BRepMesh_Context(chosen.MeshAlgo);
  context->SetFaceDiscret(
      new BRepMesh_FaceDiscret(new CountingFactory(AlgoFactory(chosen.MeshAlgo), triangles, limit)));

  BRepMesh_IncrementalMesh mesher;
  mesher.SetShape(shape);
  mesher.ChangeParameters() = chosen;
  mesher.Perform(context);
  LimitedMeshResult result;
  result.triangles = triangles.load();
  result.overLimit = limit > 0 && result.triangles > limit;
  return result;
}

}  // namespace VEK_System
