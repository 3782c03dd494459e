// vekgeom.tessellate: bodies turned into triangles for display, as `vekgeom tessellate` does.
#include <string>
#include <vector>

#include "bodies/body_geometry.h"
#include "python/arrays.h"
#include "python/body.h"
#include "python/errors.h"
#include "vek/exports.h"

namespace py = pybind11;

namespace vekpy {

namespace {

// What Python receives for one body. It holds numpy arrays, so it is built only after the library
// work in Tessellate is over; until then the numbers stay in a BodyTriangles.
struct TessellatedBody {
  py::array_t<float> triangles;
  py::array_t<float> normals;
  py::array_t<int> faceTriangles;
  double chordTolerance = 0.0;
};

// One body's triangles, its faces' blocks laid one after the other.
struct BodyTriangles {
  // Nine floats per triangle: three corners of x, y, z.
  std::vector<float> vertices;
  // As long as vertices, float for float, so one triangle count serves both.
  std::vector<float> normals;
  std::vector<int> faceTriangles;
  double chordTolerance = 0.0;
};

// Tessellates one body with its own tessellator and copies the faces' triangles out of the local
// collector into plain vectors. `modelSize` is the diagonal around all bodies of the call, not
// this body's own; `index` only serves the error message.
BodyTriangles TessellateBody(const shared_ptr<IVEKTopolBody>& body, double modelSize, bool fine, std::size_t index) {
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  tessellator->SetTolerance(modelSize);
  tessellator->SetFineTessellation(fine);
  tessellator->SetNormalOptions(true, false);
  tessellator->AddBody(body);
  CBodyTesselation collector;
  const vek_long result = tessellator->TessellateToFaces(&collector);
  if (result != VEK_OK) ThrowResult("cannot tessellate bodies[" + std::to_string(index) + "]", result);
  BodyTriangles out;
  out.chordTolerance = collector.chordTolerance;
  std::size_t floats = 0;
  // The integer division drops vertices that make no whole triangle: 7 vertices count as 2
  // triangles, hence 18 floats. The copy loop below rounds the same way.
  for (const FaceTriangles* face : collector.faces) floats += 3 * static_cast<std::size_t>(face->vertexCount / 3 * 3);
  out.vertices.reserve(floats);
  out.normals.reserve(floats);
  for (const FaceTriangles* face : collector.faces) {
    const int triangles = face->vertexCount / 3;
    const std::size_t n = 9 * static_cast<std::size_t>(triangles);
    // Recorded before empty faces are skipped, so that entry i still belongs to face i.
    out.faceTriangles.push_back(triangles);
    if (n == 0) continue;
    out.vertices.insert(out.vertices.end(), face->vertices, face->vertices + n);
    // A face without normals gets zeros. Left out, the normals of every later face would slide
    // onto the wrong corners.
    if (face->normals != nullptr) out.normals.insert(out.normals.end(), face->normals, face->normals + n);
    else out.normals.resize(out.normals.size() + n, 0.0f);
  }
  return out;
}

// Works in two stages: the lambda yields only C++ vectors, and the Python arrays and list are made
// from them after it has returned.
py::list Tessellate(const py::object& bodies, bool fine) {
  const std::vector<shared_ptr<IVEKBody>> handles = BodiesOf(bodies, "bodies");
  std::vector<BodyTriangles> tessellated = InLibrary([&] {
    std::vector<shared_ptr<IVEKTopolBody>> kernel;
    for (const shared_ptr<IVEKBody>& body : handles) kernel.push_back(KernelBodyOf(body));
    // Taken over all bodies before the first is tessellated, so that each gets the same size
    // whatever its place in the list.
    const double modelSize = vek::UnionBox(kernel).Diagonal();
    std::vector<BodyTriangles> out;
    for (std::size_t i = 0; i < kernel.size(); ++i) out.push_back(TessellateBody(kernel[i], modelSize, fine, i));
    return out;
  });
  py::list result;
  for (BodyTriangles& body : tessellated) {
    TessellatedBody item;
    // Counted before the move below gives the vector away; 18 floats are 2 triangles.
    const std::size_t triangles = body.vertices.size() / 9;
    item.triangles = TrianglesOver(std::move(body.vertices), triangles, true);
    item.normals = TrianglesOver(std::move(body.normals), triangles, true);
    // Also read before its vector is moved from.
    const auto faces = static_cast<py::ssize_t>(body.faceTriangles.size());
    item.faceTriangles = ArrayOver(std::move(body.faceTriangles), {faces}, true);
    item.chordTolerance = body.chordTolerance;
    result.append(py::cast(std::move(item)));
  }
  return result;
}

}  // namespace

// Registers the result class as well as the function: the py::cast in Tessellate needs the class
// to be known to pybind11.
void BindTessellation(py::module_& module) {
  // No constructor is bound, so Python code gets these objects only as results.
  py::class_<TessellatedBody>(module, "TessellatedBody", "The triangles of one body, face after face.")
      .def_readonly("triangles", &TessellatedBody::triangles,
                    "The triangles' corners, float32 of shape (n, 3, 3): triangle, corner, x/y/z.")
      .def_readonly("normals", &TessellatedBody::normals, "The unit normals at the corners, like triangles.")
      .def_readonly("face_triangles", &TessellatedBody::faceTriangles,
                    "How many of the triangles each face has, in the kernel's face order (int32 array).")
      .def_readonly("chord_tolerance", &TessellatedBody::chordTolerance,
                    "The chord tolerance the body was finally tessellated with.")
      .def("__repr__", [](const TessellatedBody& body) {
        return "<vekgeom.TessellatedBody " + std::to_string(body.triangles.shape(0)) + " triangles>";
      });

  module.def("tessellate", &Tessellate, py::arg("bodies"), py::arg("fine") = false,
             "tessellate(bodies: Sequence[Body], fine: bool = False) -> list[TessellatedBody]\n\n"
             "Tessellates each body for display as `vekgeom tessellate` does: the chord tolerance\n"
             "follows from the diagonal of the box around all bodies (finer with fine=True) and is\n"
             "coarsened where the kernel fails or makes too many triangles. Returns a list of\n"
             "TessellatedBody, one per body.");
}

}  // namespace vekpy
