// Access to the library from Python threads.
//
// The library's objects are used from one thread at a time, and the module lets go of the GIL
// while the library works, so that other Python threads run meanwhile. Every call into the
// library therefore holds one lock, taken only after the GIL is released: a thread waiting for the
// lock never holds the GIL that the thread in the library may need for a callback. The lock is
// recursive, so a callback may call the module again.
#pragma once

#include <mutex>
#include <utility>

#include <pybind11/pybind11.h>

namespace vekpy {

std::recursive_mutex& LibraryMutex();

// Runs `work` (which must not touch Python objects) in the library, without the GIL.
template <class Work>
auto InLibrary(Work&& work) -> decltype(work()) {
  pybind11::gil_scoped_release release;
  std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
  return work();
}

// The same for short work (a query of what a database holds): it keeps the GIL unless another
// thread is in the library, which saves the GIL's hand-over where it costs more than the work.
template <class Work>
auto BrieflyInLibrary(Work&& work) -> decltype(work()) {
  std::unique_lock<std::recursive_mutex> lock(LibraryMutex(), std::try_to_lock);
  if (lock.owns_lock()) return work();
  return InLibrary(std::forward<Work>(work));
}

// Drops a handle of the library's: the last one destroys its object, which the library may be
// using at the same time from another thread (a body's registry entry, a database's files).
template <class Handle>
void ReleaseInLibrary(Handle& handle) {
  std::unique_lock<std::recursive_mutex> lock(LibraryMutex(), std::try_to_lock);
  if (lock.owns_lock()) {
    handle.reset();
    return;
  }
  pybind11::gil_scoped_release release;
  lock.lock();
  handle.reset();
  lock.unlock();
}

}  // namespace vekpy
