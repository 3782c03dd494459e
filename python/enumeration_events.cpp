#include "python/enumeration_events.h"

#include <utility>

#include "python/errors.h"
#include "vek/utils.h"

namespace py = pybind11;

namespace vekpy {

namespace {

// Unwinds the enumeration, which keeps only its whole records: a stop that the caller asked for.
class StoppedByPython : public vek::EnumerationStopped {};

}  // namespace

PythonEvents::PythonEvents(py::object progress, py::object message)
    : progress_(std::move(progress)), message_(std::move(message)) {}

template <class Call>
void PythonEvents::CallPython(Call&& call) {
  if (raised_) throw StoppedByPython();
  py::gil_scoped_acquire gil;
  try {
    call();
  } catch (py::error_already_set& error) {
    raised_.reset(new py::error_already_set(std::move(error)));
    throw StoppedByPython();
  }
}

void PythonEvents::Progress(vek_long percent) {
  CallPython([&] {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!progress_.is_none()) progress_(percent);
  });
}

void PythonEvents::Message(const wchar_t* text) {
  // The enumeration's own word on how it stopped needs no telling once Python stopped it.
  if (raised_) return;
  const std::string utf8 = VEKWideToUtf8(text != nullptr ? text : L"");
  messages.push_back(utf8);
  CallPython([&] {
    if (!message_.is_none()) message_(Text(utf8));
  });
}

void PythonEvents::FaceDataStarted(vek_long index) { rebuilt.insert(index); }

void PythonEvents::RaiseIfStopped() {
  if (!raised_) return;
  py::error_already_set error = std::move(*raised_);
  raised_.reset();
  throw error;
}

}  // namespace vekpy
