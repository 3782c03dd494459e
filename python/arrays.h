// numpy arrays over the library's buffers: the array keeps the buffer alive, so nothing is copied.
#pragma once

#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace vekpy {

// An array of the given shape over `buffer` (a vek_shared_array or a std::vector), which it takes
// over; read-only unless `writeable`, for a buffer that the library may share with others.
template <class Buffer>
pybind11::array_t<typename Buffer::value_type> ArrayOver(Buffer&& buffer, std::vector<pybind11::ssize_t> shape,
                                                         bool writeable) {
  using Value = typename Buffer::value_type;
  auto* owned = new Buffer(std::forward<Buffer>(buffer));
  pybind11::capsule base(owned, [](void* pointer) { delete static_cast<Buffer*>(pointer); });
  static Value empty[1] = {};
  Value* data = owned->data() != nullptr ? owned->data() : empty;
  pybind11::array_t<Value> array(std::move(shape), data, base);
  if (!writeable) pybind11::detail::array_proxy(array.ptr())->flags &= ~pybind11::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return array;
}

// Triangles of `floats` (9 floats each) as an array of shape (n, 3, 3).
template <class Buffer>
pybind11::array_t<float> TrianglesOver(Buffer&& floats, std::size_t triangles, bool writeable) {
  const auto n = static_cast<pybind11::ssize_t>(triangles);
  return ArrayOver(std::forward<Buffer>(floats), {n, 3, 3}, writeable);
}

}  // namespace vekpy
