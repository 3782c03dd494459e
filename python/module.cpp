// The Python module vekgeom.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "python/body.h"
#include "python/errors.h"
#include "python/log_forwarding.h"
#include "vek/version.h"

namespace vekpy {
void BindDatabase(pybind11::module_& module);
void BindTessellation(pybind11::module_& module);
}  // namespace vekpy

PYBIND11_MODULE(vekgeom, module) {
  module.doc() =
      "Identified bodies, geometry databases and display tessellation of the vek geometry library.\n\n"
      "    bodies = vekgeom.load_model('part.step')\n"
      "    db = vekgeom.Database()\n"
      "    db.enumerate(bodies, groups=[{'kind': 0, 'bodies': [0, 1]}, {'kind': 1, 'bodies': [2]}])\n"
      "    for record in db.records:\n"
      "        for number in record.face_numbers:\n"
      "            triangles = db.face(number).triangles   # numpy float32, shape (n, 3, 3)\n"
      "    db.save('part.vekdb')\n\n"
      "Failures raise vekgeom.Error with the message vekgeom prints. The library's log lines go to\n"
      "the logger 'vekgeom'.";
  // Each docstring starts with its signature in Python's terms (and the type stub's).
  pybind11::options options;
  options.disable_function_signatures();
  module.attr("__version__") = VEK_GEOMETRY_VERSION;
  // numpy's arrays are the module's results: its import belongs to this one, not to a first query.
  pybind11::detail::npy_api::get();
  vekpy::BindErrors(module);
  vekpy::BindBodies(module);
  vekpy::BindDatabase(module);
  vekpy::BindTessellation(module);
  vekpy::ForwardLibraryLog();
}
