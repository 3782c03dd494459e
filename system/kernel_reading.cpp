#include "system/kernel_reading.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "system/child_process.h"
#include "system/signal_guard.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

std::mutex g_mutex;
KernelReadingSettings g_settings;

double CpuSeconds(const KernelReadingSettings& settings, std::uint64_t inputBytes, const ReadBudget& budget) {
  if (settings.cpuSeconds > 0.0) return settings.cpuSeconds;
  return budget.baseSeconds + budget.secondsPerMiB * static_cast<double>(inputBytes) / (1024.0 * 1024.0);
}

std::uint64_t MemoryBytes(const KernelReadingSettings& settings) {
  if (settings.memoryBytes > 0) return settings.memoryBytes;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

std::string Seconds(double seconds) {
  std::ostringstream text;
  text << std::round(seconds * 10.0) / 10.0 << " s";
  return text.str();
}

std::string Crash(int signal) {
  const char* name = signal > 0 ? ::strsignal(signal) : nullptr;
  return std::string("the reader crashed (") + (name != nullptr ? name : "signal " + std::to_string(signal)) + ")";
}

}  // namespace

void SetKernelReading(const KernelReadingSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}

KernelReadingSettings GetKernelReading() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_settings;
}

bool RunKernelRead(const std::function<bool(std::vector<char>* output)>& read, std::uint64_t inputBytes,
                   const ReadBudget& budget, std::vector<char>& output, std::string& reason) {
  output.clear();
  reason.clear();
  const KernelReadingSettings settings = GetKernelReading();
  const double cpuSeconds = CpuSeconds(settings, inputBytes, budget);

  if (settings.mode == eVEKKernelReadingInProcess) {
    bool succeeded = false;
    int signal = 0;
    const GuardEnd end = RunGuarded([&] { succeeded = read(nullptr); }, cpuSeconds, signal);
    if (end == GuardEnd::Crashed) reason = Crash(signal);
    if (end == GuardEnd::OutOfTime) reason = "the reader used more than " + Seconds(cpuSeconds) + " of CPU time";
    return end == GuardEnd::Done && succeeded;
  }

  ChildLimits limits;
  limits.cpuSeconds = cpuSeconds;
  limits.wallSeconds = 4.0 * cpuSeconds;
  limits.memoryBytes = MemoryBytes(settings);
  ChildResult result = RunInChild([&](std::vector<char>& out) { return read(&out); }, limits);
  switch (result.end) {
    case ChildEnd::Done:
      output.swap(result.output);
      return true;
    case ChildEnd::Failed:
      break;
    case ChildEnd::Crashed:
      reason = Crash(result.signal);
      break;
    case ChildEnd::OutOfTime:
      reason = "the reader used more than " + Seconds(cpuSeconds) + " of CPU time";
      break;
    case ChildEnd::OutOfMemory:
      reason = "the reader needed more than " + std::to_string(limits.memoryBytes >> 20) + " MiB of memory";
      break;
    case ChildEnd::NotStarted:
      reason = "no process could be started to read it";
      break;
  }
  return false;
}

}  // namespace VEK_System
