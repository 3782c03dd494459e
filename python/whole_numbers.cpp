/*
 * Converts Python and numpy integers to 32-bit numbers, checking the range before each narrowing
 * cast. A single value out of range comes back as an empty optional, which leaves the error to the
 * caller; in a sequence of face numbers it raises IndexError instead. Sequences go through a numpy
 * array, whose element kind decides how the values are read.
 */
#include "python/whole_numbers.h"

#include <cstdint>
#include <limits>

#include <pybind11/numpy.h>

#include "python/errors.h"

namespace py = pybind11;

namespace vekpy {

namespace {

// Compares as long long, before any narrowing: 2147483647 passes, 2147483648 does not.
bool InInt32(long long value) {
  return value >= std::numeric_limits<vek_long>::min() && value <= std::numeric_limits<vek_long>::max();
}

}  // namespace

std::optional<vek_long> Int32Of(const py::handle& value, const std::string& what) {
  if (!PyIndex_Check(value.ptr())) throw py::type_error(what + " must be an int, not " + TypeName(value));
  // Takes the value through __index__, which numpy's integers have too; an exception raised there
  // is passed on.
  const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long exact = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  // -1 is also a valid value, so only a pending Python error marks a failure.
  if (exact == -1 && PyErr_Occurred()) throw py::error_already_set();
  // On overflow `exact` is -1, which would pass the range check, so the flag must be tested as
  // well.
  if (overflow != 0 || !InInt32(exact)) return std::nullopt;
  return static_cast<vek_long>(exact);
}

std::vector<vek_long> FaceNumbersOf(const py::handle& numbers) {
  const std::string rule = "face numbers must be a sequence of whole numbers, not " + TypeName(numbers);
  const py::array array = py::array::ensure(numbers);
  if (!array || array.ndim() > 1) throw py::type_error(rule);
  std::vector<vek_long> wanted;
  wanted.reserve(static_cast<std::size_t>(array.size()));
  const char kind = array.dtype().kind();
  // Must come before the kind is judged: numpy makes an empty list an array of floats, which would
  // be refused below.
  if (array.size() == 0) return wanted;
  if (kind == 'u') {
    // Read as unsigned: as a signed number, 18446744073709551615 would turn into -1 and pass for a
    // 32-bit value.
    const auto values = py::array_t<unsigned long long, py::array::c_style | py::array::forcecast>::ensure(array);
    for (py::ssize_t i = 0; i < values.size(); ++i) {
      const unsigned long long value = values.data()[i];
      if (value > static_cast<unsigned long long>(std::numeric_limits<vek_long>::max()))
        ThrowNoFace(std::to_string(value));
      wanted.push_back(static_cast<vek_long>(value));
    }
  } else if (kind == 'i') {
    const auto values = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(array);
    for (py::ssize_t i = 0; i < values.size(); ++i) {
      if (!InInt32(values.data()[i])) ThrowNoFace(std::to_string(values.data()[i]));
      wanted.push_back(static_cast<vek_long>(values.data()[i]));
    }
  } else if (kind == 'O') {
    // Integers too large for numpy's own types.
    for (const py::handle item : array.attr("ravel")()) {
      if (!PyIndex_Check(item.ptr())) throw py::type_error(rule);
      const std::optional<vek_long> number = Int32Of(item, "a face number");
      if (!number) ThrowNoFace(py::str(item));
      wanted.push_back(*number);
    }
  } else {
    // Floats, booleans and strings end here; nothing is rounded or parsed.
    throw py::type_error(rule);
  }
  return wanted;
}

void ThrowNoFace(const std::string& number) { throw py::index_error("the database has no face numbered " + number); }

}  // namespace vekpy
