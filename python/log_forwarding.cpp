#include "python/log_forwarding.h"

#include <string>

#include "python/errors.h"
#include "vek/utils.h"

namespace py = pybind11;

namespace vekpy {

namespace {

thread_local bool t_quiet = false;

void SendToLogging(eVEKWrite2LogErrorCodes severity, const wchar_t* text, const void*) {
  if (text == nullptr || t_quiet || !Py_IsInitialized()) return;
  std::string line = VEKWideToUtf8(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  py::gil_scoped_acquire gil;
  // A log line must never become an exception in the library.
  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  try {
    // Kept for good: Python may not be released after it shuts down.
    static const py::object* logger = new py::object(py::module_::import("logging").attr("getLogger")("vekgeom"));
    logger->attr("log")(severity == eVEKLogError ? 40 : 10, Text(line));
  } catch (const py::error_already_set&) {
  }
  PyErr_Restore(type, value, trace);
}

}  // namespace

void ForwardLibraryLog() {
  VEKSetLogSink(&SendToLogging);
  // Nothing may call into Python once it shuts down.
  py::module_::import("atexit").attr("register")(py::cpp_function([] { VEKSetLogSink(VEKLogSink()); }));
}

QuietLibraryLog::QuietLibraryLog() : wasQuiet_(t_quiet) { t_quiet = true; }

QuietLibraryLog::~QuietLibraryLog() { t_quiet = wasQuiet_; }

}  // namespace vekpy
