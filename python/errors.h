// How the module reports failures to Python: vekgeom.Error with the message that vekgeom prints,
// and file names taken as the bytes they are.
#pragma once

#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

namespace vekpy {

// A failure of the library, thrown anywhere (also without the GIL) and raised in Python as
// vekgeom.Error with `message` and the attribute `result` (the library's result code, or None).
class LibraryError : public std::runtime_error {
 public:
  LibraryError(const std::string& message, long result) : std::runtime_error(message), result_(result) {}
  long Result() const { return result_; }

 private:
  long result_;
};

// "WHAT: MEANING (result N)", as vekgeom says it.
[[noreturn]] void ThrowResult(const std::string& what, long result);

// Raises the failure of the library's call `what` ("cannot save 'x.vekdb'") on the file `path` for the
// system's error `error` (an errno) as the OSError subclass that Python chooses for it
// (IsADirectoryError, FileNotFoundError, ...), with errno, strerror and filename set, that is also a
// vekgeom.Error with the message vekgeom prints ("WHAT: MEANING (result N)") and `result`.
[[noreturn]] void ThrowSystemError(const std::string& what, long result, int error, const pybind11::handle& path);

// Adds vekgeom.Error and the translation of LibraryError to it.
void BindErrors(pybind11::module_& module);

// A file name given as str, bytes or os.PathLike, as the bytes the file system takes.
std::string FileName(const pybind11::handle& path);
// Text that may hold the bytes of a file name as a Python str (surrogate escapes for non-UTF-8 bytes).
pybind11::str Text(const std::string& bytes);
// The Python type name of an object, for messages.
std::string TypeName(const pybind11::handle& object);

}  // namespace vekpy
