// Helpers of the tessellation tests: captured log lines and failing allocations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "object_model/boost_names.h"
#include "tessellation/buffers.h"
#include "tessellation/tess_data.h"
#include "vek/exports.h"
#include "vek/utils.h"

namespace tess_test {

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    previous_ = VEKSetLogSink([this](eVEKWrite2LogErrorCodes severity, const wchar_t* text, const void* caller) {
      lines.push_back(text);
      severities.push_back(severity);
      callers.push_back(caller);
    });
  }
  ~LogCapture() { VEKSetLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(const std::wstring& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

  std::vector<std::wstring> lines;
  std::vector<int> severities;
  std::vector<const void*> callers;

 private:
  VEKLogSink previous_;
};

// Makes the containers' allocations fail as the predicate says while it lives.
class ScopedAllocationGate {
 public:
  explicit ScopedAllocationGate(const vek::tess::AllocationGate& gate)
      : previous_(vek::tess::SetAllocationGate(gate)) {}
  ~ScopedAllocationGate() { vek::tess::SetAllocationGate(previous_); }
  ScopedAllocationGate(const ScopedAllocationGate&) = delete;
  ScopedAllocationGate& operator=(const ScopedAllocationGate&) = delete;

 private:
  vek::tess::AllocationGate previous_;
};

inline CTessData* Impl(const shared_ptr<IVEKTessData>& data) { return dynamic_cast<CTessData*>(data.get()); }

inline std::vector<float> Floats(const float* data, std::size_t n) {
  return data == nullptr ? std::vector<float>() : std::vector<float>(data, data + n);
}

}  // namespace tess_test
