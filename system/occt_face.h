// COcctFace: a face of a kernel body.
#pragma once

#include <vector>

#include <boost/weak_ptr.hpp>

#include <TopoDS_Face.hxx>

#include "object_model/boost_names.h"
#include "utils/box.h"
#include "vek/kernel.h"

namespace VEK_System {

class COcctBody;
class COcctEdge;
class COcctSurface;

class COcctFace : public IVEKTopolFace, public CVEKAPIBaseClass<COcctFace> {
 public:
  // `face` carries its orientation in the body; `index` is its position in the body's face list.
  COcctFace(const shared_ptr<COcctBody>& body, int index, const TopoDS_Face& face);

  vek_long GetPlaneNormal(double normal[3]) override;
  vek_long GetArea(double& area) override;
  vek_long GetBox(double box[6]) override;
  vek_long GetSurface(shared_ptr<IVEKTopolSurface>& surface) override;
  vek_long MakeFaceBody(shared_ptr<IVEKTopolBody>& body) override;
  vek_long GetBody(shared_ptr<IVEKTopolBody>& body) override;
  vek_long GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& edges) override;
  vek_long GetFaceTessellatorOption(int& option) override;

  const TopoDS_Face& Face() const { return face_; }
  // The face's box (see FaceBox), computed once; false for a face without geometry.
  bool Box(vek::Box& box);
  int Index() const { return index_; }
  // Whether this face belongs to `body` (compared by identity, without keeping the body alive).
  bool BelongsTo(const COcctBody* body) const { return owner_ == body; }

 private:
  bool IsPlanar();

  // The owning body is held weakly: the body holds its faces.
  boost::weak_ptr<COcctBody> body_;
  const COcctBody* owner_;
  int index_;
  TopoDS_Face face_;
  shared_ptr<COcctSurface> surface_;
  bool boxKnown_ = false;
  bool hasBox_ = false;
  vek::Box box_;
  bool areaKnown_ = false;
  double area_ = 0.0;
  bool edgesBuilt_ = false;
  std::vector<shared_ptr<COcctEdge>> edges_;
};

}  // namespace VEK_System
