// vekgeom.Body: an identified body of the library in Python.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>

#include "object_model/boost_names.h"
#include "python/library_access.h"
#include "vek/body.h"

namespace vekpy {

class Body {
 public:
  explicit Body(shared_ptr<IVEKBody> handle, std::string name = std::string())
      : handle_(std::move(handle)), name_(std::move(name)) {}
  Body(Body&& other) noexcept = default;
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
  Body& operator=(Body&&) = delete;
  ~Body() {
    if (handle_) ReleaseInLibrary(handle_);
  }

  const shared_ptr<IVEKBody>& Handle() const { return handle_; }
  // The name of the body's part in the model file it was read from; empty for any other body.
  const std::string& Name() const { return name_; }

 private:
  shared_ptr<IVEKBody> handle_;
  std::string name_;
};

// The library's bodies as a list of vekgeom.Body, with the names given (none where `names` is shorter).
pybind11::list BodyList(const std::vector<shared_ptr<IVEKBody>>& bodies,
                        const std::vector<std::string>& names = std::vector<std::string>());
// The bodies of a Python sequence of vekgeom.Body; TypeError naming `what` and the index of an
// item that is none.
std::vector<shared_ptr<IVEKBody>> BodiesOf(const pybind11::handle& sequence, const char* what);
// The names of the bodies of a sequence that BodiesOf accepted, in its order.
std::vector<std::string> BodyNamesOf(const pybind11::handle& sequence);
// The kernel body, loading a deferred body; vekgeom.Error when it has none. Call in the library.
shared_ptr<IVEKTopolBody> KernelBodyOf(const shared_ptr<IVEKBody>& body);

void BindBodies(pybind11::module_& module);

}  // namespace vekpy
