// Timing helpers shared by the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "vek/system_helpers.h"

namespace vek_bench {

// Sets how this process reads model files and foreign kernel bytes from now on.
inline void ReadModels(VEK_System::eVEKKernelReading mode) {
  VEK_System::KernelReadingSettings settings = VEK_System::GetKernelReading();
  settings.mode = mode;
  VEK_System::SetKernelReading(settings);
}

// For benchmarks that read a model again between timed runs. A read in a child process (the
// library's default) forks this process, and afterwards the first write to each page of memory it
// had then takes a page fault: on the virtual machines we measure on, 10 to 16 microseconds a page,
// some 9 % of the serial enumeration of simple.step when it follows a read. That is the host's
// reading, not the work timed, and it falls on whichever side runs first after the read; reading
// in process (the files are our own or the user's) keeps it out of both.
inline void ReadModelsInProcess() { ReadModels(VEK_System::eVEKKernelReadingInProcess); }

// Wall-clock seconds that `work` takes.
inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the values (the mean of the middle two for an even count); 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace vek_bench
