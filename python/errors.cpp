/*
 * Turns library failures into Python exceptions and converts file names and text between the two
 * languages. ThrowResult throws a C++ exception that the translator set up by BindErrors later
 * raises as Error, while ThrowSystemError sets the Python exception itself and so needs the GIL.
 * BindErrors must run first, since it fills the two globals that both paths read.
 */
#include "python/errors.h"

#include <cstring>

#include <pybind11/eval.h>

#include "frontend/messages.h"

namespace py = pybind11;

namespace vekpy {

namespace {

py::handle g_errorType;
// A Python function: the class of a file's failure for an OSError subclass, made once.
const py::object* g_systemErrorType = nullptr;

// The failures of files are OSErrors as Python files' are, and vekgeom.Errors as the module's are.
const char* const kSystemErrorType = R"(
def system_error_type(base, made={}):
    if base not in made:
        made[base] = type(base.__name__, (base, Error), {
            "__module__": "vekgeom", "__doc__": base.__doc__, "__str__": lambda self: self.text})
    return made[base]
)";

}  // namespace

void ThrowResult(const std::string& what, long result) {
  throw LibraryError(vekgeom::ResultError(what, result), result);
}

void ThrowSystemError(const std::string& what, long result, int error, const py::handle& path) {
  const char* const meaning = std::strerror(error);
  // OSError(errno, ...) gives the subclass for its errno.
  const py::object plain = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, meaning, path);
  // For errno 2, `plain` is a FileNotFoundError, so `type` derives from both FileNotFoundError and
  // Error, and an except clause for either catches it.
  const py::object type = (*g_systemErrorType)(py::type::of(plain));
  py::object instance = type(error, meaning, path);
  // The class's __str__ returns `text`, so str() fails on an instance without it.
  instance.attr("text") = Text(vekgeom::ResultError(what, result, meaning));
  instance.attr("result") = py::int_(result);
  PyErr_SetObject(type.ptr(), instance.ptr());
  throw py::error_already_set();
}

void BindErrors(py::module_& module) {
  static py::exception<LibraryError> type(module, "Error", PyExc_RuntimeError);
  type.doc() =
      "A failure of the library: a file that is missing, unreadable, damaged or cannot be written, or\n"
      "an operation the library refused. str(error) is the message vekgeom prints; `result` is the\n"
      "library's result code (None where there is none).";
  g_errorType = type;
  py::dict scope;
  scope["Error"] = type;
  // The function keeps `scope` as its globals, so it still finds Error when it is called after
  // this method returns.
  py::exec(kSystemErrorType, scope);
  g_systemErrorType = new py::object(scope["system_error_type"]);
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      // Any other exception leaves this lambda, and pybind11 passes it on to the next translator.
      if (raised) std::rethrow_exception(raised);
    } catch (const LibraryError& error) {
      py::object instance = py::reinterpret_borrow<py::object>(g_errorType)(Text(error.what()));
      // A result of 0 stands for no code and becomes None.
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
  // A C string ends at its first null byte, so such a name would be cut short and could mean
  // another file.
  if (bytes.find('\0') != std::string::npos) throw py::value_error("a file name cannot hold a null byte");
  return bytes;
}

py::str Text(const std::string& bytes) {
  // The decoding reverses os.fsencode, so a name that came through FileName turns back into the
  // same text.
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

std::string TypeName(const py::handle& object) { return py::str(py::type::handle_of(object).attr("__name__")); }

}  // namespace vekpy
