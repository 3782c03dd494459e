// GetInterface for implementation classes: tries the class's first
// interface, then IVEKUnknown (through the first), then the others.
#pragma once

#include <utility>

#include "object_model/boost_names.h"
#include "vek/object_model.h"

namespace vek {

namespace detail {

// Stores a handle converted to I when target holds exactly `shared_ptr<I>*`.
template <class I, class Via, class Self>
bool TryStore(Self* self, boost::any& target) {
  shared_ptr<I>* const* slot = boost::any_cast<shared_ptr<I>*>(&target);
  if (slot == nullptr || *slot == nullptr) return false;
  // Self converts to Via, and Via (one of its interfaces) to I without ambiguity.
  shared_ptr<Via> via = self->shared_from_this();
  **slot = via;
  return true;
}

}  // namespace detail

template <class First, class... Rest, class Self>
vek_long QueryInterface(Self* self, boost::any& target) {
  if (detail::TryStore<First, First>(self, target)) return VEK_OK;
  if (detail::TryStore<IVEKUnknown, First>(self, target)) return VEK_OK;
  const bool found = (false || ... || detail::TryStore<Rest, Rest>(self, target));
  return found ? VEK_OK : VEK_NO_INTERFACE;
}

// Allocates an object and owns it at once by a handle with the class's deleter.
template <class C, class... Args>
shared_ptr<C> CreateObject(Args&&... args) {
  return shared_ptr<C>(new C(std::forward<Args>(args)...), &C::DeleteObject);
}

}  // namespace vek
