// vekgeom.Body: an identified body of the library in Python.
#pragma once

#include <utility>
#include <vector>

#include <pybind11/pybind11.h>

#include "python/library_access.h"
#include "vek/body.h"

namespace vekpy {

class Body {
 public:
  explicit Body(shared_ptr<IVEKBody> handle) : handle_(std::move(handle)) {}
  Body(Body&& other) noexcept = default;
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
  Body& operator=(Body&&) = delete;
  ~Body() {
    if (handle_) ReleaseInLibrary(handle_);
  }

  const shared_ptr<IVEKBody>& Handle() const { return handle_; }

 private:
  shared_ptr<IVEKBody> handle_;
};

// The library's bodies as a list of vekgeom.Body.
pybind11::list BodyList(const std::vector<shared_ptr<IVEKBody>>& bodies);
// The bodies of a Python sequence of vekgeom.Body; TypeError naming `what` and the index of an
// item that is none.
std::vector<shared_ptr<IVEKBody>> BodiesOf(const pybind11::handle& sequence, const char* what);
// The kernel body, loading a deferred body; vekgeom.Error when it has none. Call in the library.
shared_ptr<IVEKTopolBody> KernelBodyOf(const shared_ptr<IVEKBody>& body);

void BindBodies(pybind11::module_& module);

}  // namespace vekpy
