#include "python/errors.h"

#include "tools/command_line.h"

namespace py = pybind11;

namespace vekpy {

namespace {

py::handle g_errorType;

}  // namespace

void ThrowResult(const std::string& what, long result) {
  throw LibraryError(vekgeom::ResultError(what, result), result);
}

void BindErrors(py::module_& module) {
  static py::exception<LibraryError> type(module, "Error", PyExc_RuntimeError);
  type.doc() =
      "A failure of the library: a file that is missing, unreadable, damaged or cannot be written, or\n"
      "an operation the library refused. str(error) is the message vekgeom prints; `result` is the\n"
      "library's result code (None where there is none).";
  g_errorType = type;
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const LibraryError& error) {
      py::object instance = py::reinterpret_borrow<py::object>(g_errorType)(Text(error.what()));
      instance.attr("result") = error.Result() != 0 ? py::object(py::int_(error.Result())) : py::object(py::none());
      PyErr_SetObject(g_errorType.ptr(), instance.ptr());
    }
  });
}

std::string FileName(const py::handle& path) {
  static const py::object* fsencode = new py::object(py::module_::import("os").attr("fsencode"));
  if (!py::isinstance<py::str>(path) && !py::isinstance<py::bytes>(path) && !py::hasattr(path, "__fspath__"))
    throw py::type_error("a file name must be str, bytes or os.PathLike, not " + TypeName(path));
  const std::string bytes = (*fsencode)(path).cast<std::string>();
  if (bytes.find('\0') != std::string::npos) throw py::value_error("a file name cannot hold a null byte");
  return bytes;
}

py::str Text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

std::string TypeName(const py::handle& object) { return py::str(py::type::handle_of(object).attr("__name__")); }

}  // namespace vekpy
