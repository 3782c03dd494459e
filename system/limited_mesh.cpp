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
#include <Message_ProgressIndicator.hxx>
#include <Poly_Triangulation.hxx>

namespace VEK_System {

namespace {

// Meshes a face with the kernel's algorithm and adds its triangles to the count.
class CountingAlgo : public IMeshTools_MeshAlgo {
 public:
  CountingAlgo(const Handle(IMeshTools_MeshAlgo) & algo, std::atomic<std::size_t>& triangles)
      : algo_(algo), triangles_(triangles) {}

  void Perform(const IMeshData::IFaceHandle& face, const IMeshTools_Parameters& parameters,
               const Message_ProgressRange& range) override {
    algo_->Perform(face, parameters, range);
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face->GetFace(), location);
    if (!mesh.IsNull()) triangles_ += static_cast<std::size_t>(mesh->NbTriangles());
  }

 private:
  Handle(IMeshTools_MeshAlgo) algo_;
  std::atomic<std::size_t>& triangles_;
};

class CountingFactory : public IMeshTools_MeshAlgoFactory {
 public:
  CountingFactory(const Handle(IMeshTools_MeshAlgoFactory) & factory, std::atomic<std::size_t>& triangles)
      : factory_(factory), triangles_(triangles) {}

  Handle(IMeshTools_MeshAlgo)
      GetAlgo(const GeomAbs_SurfaceType type, const IMeshTools_Parameters& parameters) const override {
    Handle(IMeshTools_MeshAlgo) algo = factory_->GetAlgo(type, parameters);
    if (algo.IsNull()) return algo;
    return new CountingAlgo(algo, triangles_);
  }

 private:
  Handle(IMeshTools_MeshAlgoFactory) factory_;
  std::atomic<std::size_t>& triangles_;
};

// The mesher asks before each face whether to stop; it may ask from several threads.
class StopAboveLimit : public Message_ProgressIndicator {
 public:
  StopAboveLimit(const std::atomic<std::size_t>& triangles, std::size_t limit) : triangles_(triangles), limit_(limit) {}

  Standard_Boolean UserBreak() override { return triangles_.load() > limit_; }
  void Show(const Message_ProgressScope& /*scope*/, const Standard_Boolean /*force*/) override {}

 private:
  const std::atomic<std::size_t>& triangles_;
  std::size_t limit_;
};

Handle(IMeshTools_MeshAlgoFactory) AlgoFactory(IMeshTools_MeshAlgoType type) {
  if (type == IMeshTools_MeshAlgoType_Delabella) return new BRepMesh_DelabellaMeshAlgoFactory();
  return new BRepMesh_MeshAlgoFactory();
}

}  // namespace

LimitedMeshResult MeshWithTriangleLimit(const TopoDS_Shape& shape, const IMeshTools_Parameters& parameters,
                                        std::size_t limit) {
  std::atomic<std::size_t> triangles{0};
  IMeshTools_Parameters chosen = parameters;
  if (chosen.MeshAlgo == IMeshTools_MeshAlgoType_DEFAULT) chosen.MeshAlgo = IMeshTools_MeshAlgoType_Watson;
  // The kernel's own context, whose face step counts the triangles of each face it meshes.
  Handle(BRepMesh_Context) context = new BRepMesh_Context(chosen.MeshAlgo);
  context->SetFaceDiscret(new BRepMesh_FaceDiscret(new CountingFactory(AlgoFactory(chosen.MeshAlgo), triangles)));

  BRepMesh_IncrementalMesh mesher;
  mesher.SetShape(shape);
  mesher.ChangeParameters() = chosen;
  if (limit == 0) {
    mesher.Perform(context);
  } else {
    Handle(StopAboveLimit) stop = new StopAboveLimit(triangles, limit);
    mesher.Perform(context, stop->Start());
  }
  LimitedMeshResult result;
  result.triangles = triangles.load();
  result.overLimit = limit > 0 && result.triangles > limit;
  return result;
}

}  // namespace VEK_System
