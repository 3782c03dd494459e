// An enumeration's events for a Python caller.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "enumeration/enumeration.h"

namespace vekpy {

// Hands progress and messages to the caller's callbacks, taking the GIL for each, and collects
// the messages and the records whose face data was built. An exception raised in a callback, or a
// KeyboardInterrupt pending on a progress step, stops the enumeration; RaiseIfStopped raises it
// again in the caller. Made and destroyed with the GIL held.
class PythonEvents final : public vek::EnumerationEvents {
 public:
  PythonEvents(pybind11::object progress, pybind11::object message);
  void Progress(vek_long percent) override;
  void Message(const wchar_t* text) override;
  void FaceDataStarted(vek_long index) override;

  void RaiseIfStopped();

  std::vector<std::string> messages;  // UTF-8
  std::set<vek_long> rebuilt;

 private:
  // Runs a call into Python; an exception it raises stops the enumeration.
  template <class Call>
  void CallPython(Call&& call);

  pybind11::object progress_;
  pybind11::object message_;
  std::unique_ptr<pybind11::error_already_set> raised_;
};

}  // namespace vekpy
