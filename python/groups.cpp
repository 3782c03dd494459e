/*
 * Converts the Python groups to JSON and has vekgeom::ReadGroups check them and build the specs.
 * ToJson descends through dicts, lists and tuples, extending a JSON pointer at each step, and
 * Place turns that pointer into Python indexing for error messages.
 */
#include "python/groups.h"

#include <string>

#include "python/errors.h"

namespace py = pybind11;
using nlohmann::json;

namespace vekpy {

namespace {

// "groups[1]['bodies'][0]" for the JSON pointer "/1/bodies/0".
std::string Place(const std::string& pointer) {
  std::string place = "groups";
  std::size_t at = 0;
  while (at < pointer.size()) {
    // For "/1/bodies/0" the first pass finds the next slash at 2 and takes "1", which is all
    // digits and gives [1]; "bodies" then gives ['bodies']. An empty pointer leaves plain
    // "groups".
    const std::size_t next = pointer.find('/', at + 1);
    const std::string part = pointer.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    const bool index = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    place += index ? "[" + part + "]" : "['" + part + "']";
    at = next == std::string::npos ? pointer.size() : next;
  }
  return place;
}

// The JSON value of a Python value; TypeError for one that JSON has no form for.
json ToJson(const py::handle& value, const std::string& pointer) {
  if (value.is_none()) return nullptr;
  // Must come before the integer test, because Python's bool is a subclass of int and True would
  // become 1.
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
  if (PyIndex_Check(value.ptr())) {  // int and numpy's integers
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    long long exact = 0;
    // PyLong_AsLongLong returns -1 both for the number -1 and on overflow; only a pending Python
    // error tells them apart. It is cleared because the value goes on as a double.
    if (number && (exact = PyLong_AsLongLong(number.ptr())) == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return value.cast<double>();  // too large for any index or kind: the rules reject it
    }
    return exact;
  }
  if (py::isinstance<py::float_>(value)) return value.cast<double>();
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<py::dict>(value)) {
    json object = json::object();
    for (const auto item : py::reinterpret_borrow<py::dict>(value)) {
      if (!py::isinstance<py::str>(item.first))
        throw py::type_error(Place(pointer) + ": a key must be a str, not " + TypeName(item.first));
      const std::string key = item.first.cast<std::string>();
      object[key] = ToJson(item.second, pointer + "/" + key);
    }
    return object;
  }
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    json array = json::array();
    std::size_t i = 0;
    for (const py::handle item : value) array.push_back(ToJson(item, pointer + "/" + std::to_string(i++)));
    return array;
  }
  throw py::type_error(Place(pointer) + ": " + TypeName(value) + " is none of dict, list, int, float, str, bool, None");
}

}  // namespace

std::vector<vekgeom::GroupSpec> GroupsOf(const py::handle& groups, const std::vector<std::string>& bodyNames) {
  if (!py::isinstance<py::list>(groups) && !py::isinstance<py::tuple>(groups))
    throw py::type_error("groups must be a list of dicts, not " + TypeName(groups));
  const json document = ToJson(groups, "");
  std::vector<vekgeom::GroupSpec> specs;
  std::string error;
  // Place is handed over so that broken rules are reported with the same notation as the type
  // errors above.
  if (!vekgeom::ReadGroups(document, bodyNames, Place, specs, error)) throw py::value_error(error);
  return specs;
}

}  // namespace vekpy
