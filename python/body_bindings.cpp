// vekgeom.Body, models read and written, bodies made in code and restored from bytes.
#include <array>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "frontend/messages.h"
#include "frontend/model_bodies.h"
#include "python/body.h"
#include "python/errors.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace py = pybind11;

namespace vekpy {

namespace {

using Point = std::array<double, 3>;

std::string GuidText(const shared_ptr<IVEKBody>& body) {
  // The id starts as the null GUID, so the text is well defined even where the call leaves it
  // alone. KernelBodyOf uses this function for its error text, so it also runs inside InLibrary
  // and must stay free of Python objects.
  GUID id = guid_utils::null_guid();
  body->GetGUID(id);
  return VEKWideToUtf8(guid_utils::ToString(id));
}

// A body made in code gets a new GUID: two equal bodies made apart are still two bodies.
Body Made(const shared_ptr<IVEKTopolBody>& kernel, const char* what) {
  // The make_* functions pass on whatever the kernel returned, and a null body there means that
  // the measurements were refused. The caller's `what` completes the sentence, as in "cannot make
  // the box: a side has no length", and Python sees a ValueError instead of a Body without a
  // handle.
  if (!kernel) throw py::value_error(std::string("cannot make the ") + what);
  return Body(InLibrary([&] { return VEK_Geometry::Instance(kernel, GUID()); }));
}

}  // namespace

// Builds Python objects, so it is called with the handles already copied out of the library, never
// from inside an InLibrary block.
py::list BodyList(const std::vector<shared_ptr<IVEKBody>>& bodies, const std::vector<std::string>& names) {
  py::list list;
  // A null handle is skipped, so the list can be shorter than `bodies`. The name is still looked
  // up by the position in `bodies`, which keeps the names aligned: with {a, null, c} and names
  // {"A", "B", "C"} the result is a as "A" and c as "C".
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i]) list.append(py::cast(Body(bodies[i], i < names.size() ? names[i] : std::string())));
  return list;
}

std::vector<shared_ptr<IVEKBody>> BodiesOf(const py::handle& sequence, const char* what) {
  // A Python string is itself a sequence of strings, so it is refused first; otherwise the message
  // would complain about its first character instead of the argument.
  if (py::isinstance<py::str>(sequence) || !py::isinstance<py::sequence>(sequence))
    throw py::type_error(std::string(what) + " must be a sequence of vekgeom.Body, not " + TypeName(sequence));
  std::vector<shared_ptr<IVEKBody>> bodies;
  // Borrowing adds a reference without converting, so the caller's own object is indexed and no
  // temporary list is made.
  const py::sequence items = py::reinterpret_borrow<py::sequence>(sequence);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const py::object item = items[i];
    if (!py::isinstance<Body>(item))
      throw py::type_error(std::string(what) + "[" + std::to_string(i) + "] must be a vekgeom.Body, not " +
                           TypeName(item));
    // Only the shared handle is copied. The result therefore holds the library bodies by itself
    // and can be used inside InLibrary, where the Python objects must not be touched.
    bodies.push_back(item.cast<const Body&>().Handle());
  }
  return bodies;
}

std::vector<std::string> BodyNamesOf(const py::handle& sequence) {
  std::vector<std::string> names;
  // There is no type check here: an item that is no Body makes the cast throw pybind11's own
  // error, without the position that BodiesOf would name. That is why BodiesOf has to accept the
  // sequence first.
  for (const py::handle item : sequence) names.push_back(item.cast<const Body&>().Name());
  return names;
}

shared_ptr<IVEKTopolBody> KernelBodyOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  const vek_long result = body->GetTopolBody(kernel);
  // Success with a null kernel counts as a failure too, so callers may use the returned pointer
  // without testing it.
  if (result != VEK_OK || !kernel) ThrowResult("the body " + GuidText(body) + " has no kernel body", result);
  return kernel;
}

// Each binding follows one pattern: take what is needed from the Python arguments, do the work in
// InLibrary on plain C++ values, then build the Python result after it. Keep that order when
// adding one, since the library's work runs without the GIL.
void BindBodies(py::module_& module) {
  py::class_<Body>(module, "Body",
                   "An identified solid (or sheet) of the kernel: a kernel body with a GUID.\n\n"
                   "Bodies come from load_model, the make_* functions, restore_body, a database's records\n"
                   "and its piece queries. Two Body objects are equal when they are the same body of the\n"
                   "library.")
      .def_property_readonly(
          "guid", [](const Body& body) { return GuidText(body.Handle()); },
          "The body's GUID, upper-case without braces. A body of load_model has a GUID derived from its\n"
          "content, the same in every run.")
      .def_property_readonly(
          "name", [](const Body& body) { return body.Name(); },
          "The name of the body's part in the model file that load_model read it from; '' where the file\n"
          "gives none and for every other body. Groups may name bodies by it.")
      .def_property_readonly(
          "kind",
          [](const Body& body) {
            return InLibrary([&] {
              // The kind starts as eVEKBodyOther, so a body whose kind the call leaves unset is
              // reported as 'other'.
              int kind = eVEKBodyOther;
              KernelBodyOf(body.Handle())->GetBodyKind(kind);
              return std::string(vekgeom::KindName(kind));
            });
          },
          "'solid', 'sheet', 'wire' or 'other'.")
      .def_property_readonly(
          "volume",
          [](const Body& body) {
            return InLibrary([&] {
              // The call fills four numbers and only the last, the volume or area, is used. The
              // first argument is a density of 1.0, so the measure is not scaled.
              boost::array<double, 4> properties = {{0, 0, 0, 0}};
              const vek_long result = KernelBodyOf(body.Handle())->GetMassProperties(1.0, properties);
              if (result != VEK_OK) ThrowResult("cannot measure the body " + GuidText(body.Handle()), result);
              return properties[3];
            });
          },
          "The volume of a solid (the area of a sheet).")
      .def_property_readonly(
          "box",
          [](const Body& body) {
            // The six numbers leave the library as a plain array, and the tuple is made from them
            // only afterwards, because creating a Python object needs the GIL.
            const std::array<double, 6> box = InLibrary([&] {
              std::array<double, 6> b{};
              const vek_long result = KernelBodyOf(body.Handle())->GetBox(b.data());
              if (result != VEK_OK) ThrowResult("cannot find the box of the body " + GuidText(body.Handle()), result);
              return b;
            });
            return py::make_tuple(box[0], box[1], box[2], box[3], box[4], box[5]);
          },
          "A box that contains the body: (x0, y0, z0, x1, y1, z1).")
      .def_property_readonly(
          "faces",
          [](const Body& body) {
            return InLibrary([&] {
              vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
              KernelBodyOf(body.Handle())->GetFaces(faces);
              return faces.size();
            });
          },
          "The number of the body's faces.")
      .def(
          "save_bytes",
          [](const Body& body) {
            vek_shared_array<char> data;
            const vek_long result = InLibrary([&] { return body.Handle()->SaveToArray(data); });
            // The result is tested after InLibrary has returned, and py::bytes then copies the
            // buffer, so the Python object does not depend on `data`.
            if (result != VEK_OK) ThrowResult("cannot save the body " + GuidText(body.Handle()), result);
            return py::bytes(data.data(), data.size());
          },
          "save_bytes(self) -> bytes\n\n"
          "The body record: the GUID and the kernel's bytes, for restore_body.")
      .def("__eq__",
           [](const Body& body, const py::object& other) {
             // Equality compares handles, not GUIDs or shapes: the same model loaded twice gives
             // bodies with equal GUIDs that can still compare unequal. An object of another type
             // gives False instead of an error.
             return py::isinstance<Body>(other) && other.cast<const Body&>().Handle() == body.Handle();
           })
      .def("__hash__", [](const Body& body) { return std::hash<IVEKBody*>()(body.Handle().get()); })
      .def("__repr__", [](const Body& body) { return "<vekgeom.Body " + GuidText(body.Handle()) + ">"; });

  module.def(
      "load_model",
      [](const py::object& path, bool partial) {
        const std::string file = FileName(path);
        const vekgeom::ModelBodies model = InLibrary([&] {
          vekgeom::ModelBodies loaded;
          std::string error;
          // When parts are missing, the error gains a hint about partial=True; for any other
          // failure the hint would mislead, so the text stays as it is.
          if (!vekgeom::LoadModelBodies(file, partial, loaded, error))
            throw LibraryError(loaded.missing.empty() ? error : error + "; partial=True reads the rest",
                               VEK_NOT_AVAILABLE);
          return loaded;
        });
        // The warnings are issued after the library call because they run Python code. Where the
        // user's filters turn warnings into errors, the first one raises here and no list is
        // returned.
        const py::object warn = py::module_::import("warnings").attr("warn");
        for (const VEK_System::ModelMissingPart& part : model.missing)
          warn(Text(vekgeom::Quoted(file) + ": " +
                    (part.name.empty() ? std::string("a part") : "part '" + part.name + "'") +
                    " is missing: " + part.what),
               py::handle(PyExc_UserWarning), 2);
        return BodyList(model.bodies, model.names);
      },
      py::arg("path"), py::kw_only(), py::arg("partial") = false,
      "load_model(path: str | bytes | os.PathLike, *, partial: bool = False) -> list[Body]\n\n"
      "Reads a STEP (.step, .stp) or BREP (.brep, .brp) model: one body per solid, and one sheet body\n"
      "per shell that bounds no solid, in the order `vekgeom inspect` numbers them, each with the name\n"
      "of its part in the file. A body's GUID is derived from its content, so the same model gives the\n"
      "same GUIDs in every run (as vekgeom enumerate makes them). The file is read apart from this\n"
      "process, so a damaged file raises vekgeom.Error instead of crashing it. A damaged STEP file of\n"
      "which parts gave no body raises vekgeom.Error naming the first; with partial=True its other\n"
      "bodies are returned, and a UserWarning names each missing part.");

  module.def(
      "save_model",
      [](const py::object& path, const py::object& bodies) {
        const std::string file = FileName(path);
        // All items are checked before the library is entered, so a wrong item raises TypeError
        // before any file is written.
        const std::vector<shared_ptr<IVEKBody>> handles = BodiesOf(bodies, "bodies");
        InLibrary([&] {
          std::vector<shared_ptr<IVEKTopolBody>> kernel;
          // Fetching a kernel body may load a deferred one, and one that has none throws here,
          // before SaveModel gets to touch the file.
          for (const shared_ptr<IVEKBody>& body : handles) kernel.push_back(KernelBodyOf(body));
          std::string error;
          const vek_long result = VEK_System::SaveModel(file, kernel, error);
          // The library's own text is preferred because it tells the cause; the general "cannot
          // write" message with the result's words is only used when that text is empty.
          if (result != VEK_OK)
            throw LibraryError(
                error.empty() ? vekgeom::ResultError("cannot write " + vekgeom::Quoted(file), result) : error, result);
        });
      },
      py::arg("path"), py::arg("bodies"),
      "save_model(path: str | bytes | os.PathLike, bodies: Sequence[Body]) -> None\n\n"
      "Writes the bodies to a STEP (.step, .stp) or BREP (.brep, .brp) file: one body as it is,\n"
      "several as a compound.");

  module.def(
      "restore_body",
      [](const py::bytes& data) {
        const std::string bytes = data;
        // Empty input is refused as a bad argument, with ValueError, while bytes that hold no
        // readable body raise the library's error below.
        if (bytes.empty()) throw py::value_error("cannot restore a body from empty bytes");
        return Body(InLibrary([&] {
          vek_shared_array<char> array;
          array.assign(bytes.begin(), bytes.end());
          shared_ptr<IVEKBody> body;
          // Restore can fail in two ways, by throwing an error code or by returning null. Both are
          // turned into the same vekgeom.Error, so no Body with a null handle gets out.
          try {
            body = VEK_Geometry::Restore(array);
          } catch (const eVEKErrorCode& code) {
            ThrowResult("cannot restore the body", code);
          }
          if (!body) ThrowResult("cannot restore the body", VEK_NOT_AVAILABLE);
          return body;
        }));
      },
      py::arg("data"),
      "restore_body(data: bytes) -> Body\n\n"
      "The body of a body record made by Body.save_bytes, with its GUID. Kernel bytes that this\n"
      "process did not write are read apart from it, so damaged bytes raise vekgeom.Error.");

  module.def(
      "make_box",
      [](const Point& minimum, const Point& maximum) {
        // A Point comes from pybind11's array conversion, which takes exactly three numbers, so
        // data() has the three doubles the kernel reads. Two or four numbers give a TypeError
        // before this code runs.
        return Made(InLibrary([&] { return VEK_System::MakeBox(minimum.data(), maximum.data()); }),
                    "box: a side has no length");
      },
      py::arg("minimum"), py::arg("maximum"),
      "make_box(minimum: Sequence[float], maximum: Sequence[float]) -> Body\n\n"
      "An axis-aligned box between two corners, with a new GUID.");
  module.def(
      "make_cylinder",
      [](const Point& base, const Point& axis, double radius, double height) {
        // The numbers are not checked here: the kernel decides, and a null result becomes the
        // ValueError with this text. The library is entered twice, once for the shape and once in
        // Made for the identified body.
        return Made(InLibrary([&] { return VEK_System::MakeCylinder(base.data(), axis.data(), radius, height); }),
                    "cylinder: it needs a positive radius and height");
      },
      py::arg("base"), py::arg("axis"), py::arg("radius"), py::arg("height"),
      "make_cylinder(base: Sequence[float], axis: Sequence[float], radius: float, height: float) -> Body\n\n"
      "A cylinder standing on `base` along `axis`, with a new GUID.");
  module.def(
      "make_cone",
      [](const Point& base, const Point& axis, double radius1, double radius2, double height) {
        return Made(InLibrary([&] { return VEK_System::MakeCone(base.data(), axis.data(), radius1, radius2, height); }),
                    "cone: it needs a positive height and radii that are not both zero");
      },
      py::arg("base"), py::arg("axis"), py::arg("radius1"), py::arg("radius2"), py::arg("height"),
      "make_cone(base: Sequence[float], axis: Sequence[float], radius1: float, radius2: float, height: float) -> "
      "Body\n\n"
      "A cone (or frustum) standing on `base` along `axis`, radius1 at the base and radius2 at the\n"
      "top, with a new GUID.");
  module.def(
      "make_sphere",
      [](const Point& centre, double radius) {
        return Made(InLibrary([&] { return VEK_System::MakeSphere(centre.data(), radius); }),
                    "sphere: it needs a positive radius");
      },
      py::arg("centre"), py::arg("radius"),
      "make_sphere(centre: Sequence[float], radius: float) -> Body\n\n"
      "A sphere, with a new GUID.");
}

}  // namespace vekpy
