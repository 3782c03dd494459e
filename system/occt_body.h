// COcctBody: a kernel body around an OCCT shape (a solid, a sheet of faces,
// or whatever a Boolean operation or a model file produced).
#pragma once

#include <memory>
#include <vector>

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>

#include "object_model/boost_names.h"
#include "utils/box.h"
#include "vek/kernel.h"
#include "vek/kernel_extensions.h"

namespace VEK_System {

class COcctFace;
class COcctEdge;
class BooleanHistory;

// A body made by a Boolean operation also answers IVEKTopolFaceHistory.
// It answers IVEKTopolBooleanCheck through an object of its own: a kernel object has one IVEKUnknown.
class COcctBody : public IVEKTopolBody, public IVEKTopolFaceHistory, public CVEKAPIBaseClass<COcctBody> {
 public:
  explicit COcctBody(const TopoDS_Shape& shape);

  vek_long GetInterface(boost::any& target) override;

  vek_long Copy(shared_ptr<IVEKTopolBody>& copy) override;
  vek_long GetBox(double box[6]) override;
  vek_long Boolean(vek_long operation, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results) override;
  vek_long GetMassProperties(double accuracy, boost::array<double, 4>& properties) override;
  vek_long GetBodyKind(int& kind) override;
  vek_long SaveToArray(vek_shared_array<char>& data) override;
  vek_long GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) override;
  vek_long CreateTessellator(shared_ptr<IVEKTopolTessellator>& tessellator) override;
  vek_long GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& edges) override;
  vek_long IsSolid(bool& solid) override;

  vek_long GetFaceOrigins(const shared_ptr<IVEKTopolFace>& face, bool& known,
                          vek_shared_array<shared_ptr<IVEKTopolFace>>& origins, vek_shared_array<bool>& whole) override;
  vek_long GetOriginEntire(const shared_ptr<IVEKTopolFace>& face, const shared_ptr<IVEKTopolFace>& origin,
                           bool& entire) override;
  vek_long MakeFacePart(const shared_ptr<IVEKTopolFace>& face, const shared_ptr<IVEKTopolFace>& origin,
                        vek_shared_array<shared_ptr<IVEKTopolBody>>& parts) override;

  // Whether its Boolean's result failed the volume check (IVEKTopolBooleanCheck).
  bool Suspect() const { return suspect_; }

  const TopoDS_Shape& Shape() const { return shape_; }
  // The mass properties at the default accuracy (the volume of the solids, else the area of the
  // faces, last), computed once for the body and its copies.
  boost::array<double, 4> MassProperties();
  // The box around the faces' boxes and the free edges and vertices, computed once; it contains the
  // body but may be larger than it around free-form faces (see FaceBox). False without geometry.
  bool Box(vek::Box& box);
  // The length of the box's diagonal (0 without geometry).
  double Diagonal();
  // A length no shorter than Diagonal(), from a box that holds Box()'s (see occt::ShapeBoxBound):
  // cheaper to take where the exact box needs the optimiser. Diagonal() once that is known;
  // infinite without geometry.
  double DiagonalBound();

  // The face objects, built once from the shape's indexed map of faces, so
  // that their order is the order of the shape's structure (kept by save and
  // restore). Face i of the map is face object i.
  const std::vector<shared_ptr<COcctFace>>& FaceObjects();
  // The edge objects, built once in the order of the shape's indexed map of edges.
  const std::vector<shared_ptr<COcctEdge>>& EdgeObjects();
  // The edge object of one of the body's edges; null when the edge is not the body's.
  shared_ptr<COcctEdge> EdgeObject(const TopoDS_Edge& edge);

 private:
  // The union of the inputs (this body, then the tools) into `pieces`; the error output's value.
  // Solids apart from each other are placed side by side as they are, groups of solids apart from
  // each other are united each on its own, in parallel; anything else by the general Boolean.
  static vek_long Unite(const std::vector<shared_ptr<COcctBody>>& inputs, std::vector<shared_ptr<COcctBody>>& pieces);
  // The kernel's general Boolean of inputs[0] with the rest, in its parallel mode or not; the
  // error output's value. Runs on the calling thread (within the caller's thread limit). A result
  // of solids whose volumes do not balance is made again with a fuzzy tolerance, and kept suspect
  // where that does not help.
  static vek_long GeneralBoolean(vek_long operation, const std::vector<shared_ptr<COcctBody>>& inputs, bool parallel,
                                 std::vector<shared_ptr<COcctBody>>& pieces);
  // One run of the kernel's general Boolean, with the kernel's fuzzy tolerance when not 0.
  static vek_long RunGeneralBoolean(vek_long operation, const std::vector<shared_ptr<COcctBody>>& inputs, bool parallel,
                                    double fuzzy, std::vector<shared_ptr<COcctBody>>& pieces);
  // Solids that lie apart from each other as one result, with their history: their union; false
  // when the kernel fails to merge their coplanar pieces of faces.
  static bool PlaceApart(const std::vector<shared_ptr<COcctBody>>& inputs, std::vector<shared_ptr<COcctBody>>& pieces);
  // Whether every input has had its coplanar pieces of faces merged already, by the Boolean that made it.
  static bool AllSimplified(const std::vector<shared_ptr<COcctBody>>& inputs);
  // This box minus tools that lie well inside it, made directly as the box with voids (with its
  // history); false when the general Boolean has to do it.
  bool SubtractEnclosed(const std::vector<shared_ptr<COcctBody>>& inputs, std::vector<shared_ptr<COcctBody>>& pieces);
  // A copy that knows that each of its faces is the same face of this body.
  vek_long CopyWithHistory(shared_ptr<COcctBody>& copy);
  // The mass properties at `accuracy` (see GetMassProperties), computed anew.
  vek_long ComputeMassProperties(double accuracy, boost::array<double, 4>& properties);
  // The face of this body behind a face handle; null for a face of another body.
  COcctFace* OwnFace(const shared_ptr<IVEKTopolFace>& face) const;

  TopoDS_Shape shape_;
  std::shared_ptr<const BooleanHistory> history_;  // set when a Boolean made this body
  bool simplified_ = false;                        // a Boolean made it and merged its coplanar pieces of faces
  bool suspect_ = false;                           // its Boolean's result failed the volume check
  struct MassCache;
  std::shared_ptr<MassCache> mass_;  // shared with the copies, which share the shape
  bool boxKnown_ = false;
  bool hasBox_ = false;
  vek::Box box_;
  double diagonalBound_ = -1.0;  // below 0 until taken
  bool facesBuilt_ = false;
  std::vector<shared_ptr<COcctFace>> faces_;
  bool edgesBuilt_ = false;
  TopTools_IndexedMapOfShape edgeMap_;
  std::vector<shared_ptr<COcctEdge>> edges_;
};

// A new kernel body owning `shape`; null for a null shape.
shared_ptr<COcctBody> MakeOcctBody(const TopoDS_Shape& shape);

// The OCCT body behind a kernel body handle; null when it is null or belongs
// to another kernel.
COcctBody* AsOcctBody(const shared_ptr<IVEKTopolBody>& body);

}  // namespace VEK_System
