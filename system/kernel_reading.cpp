#include "system/kernel_reading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "system/child_process.h"
#include "system/signal_guard.h"
#include "vek/system_helpers.h"

namespace VEK_System {

// Measured on one core (bench/make_bench_models' files and the two sample assemblies, the checks
// of the bodies included): a STEP file takes 0.2 to 0.75 CPU seconds and up to 20 MiB of address
// space per MiB, above some 50 MiB that any read takes; a BREP file 0.02 to 0.1 s and hardly any
// memory per MiB; body bytes 0.02 s per MiB. The budgets give more than ten times that time and
// twice that memory, and a base that small files never come near, so that only a reader that
// went wrong meets them.
const ReadBudget kStepFileBudget{10.0, 10.0, 512.0, 40.0};
const ReadBudget kBrepFileBudget{10.0, 2.0, 512.0, 8.0};
const ReadBudget kBodyBytesBudget{5.0, 1.0, 512.0, 8.0};

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kMaxReasonLength = 300;

std::mutex g_mutex;
KernelReadingSettings g_settings;

double CpuSeconds(const KernelReadingSettings& settings, std::uint64_t inputBytes, const ReadBudget& budget) {
  if (settings.cpuSeconds > 0.0) return settings.cpuSeconds;
  return budget.baseSeconds + budget.secondsPerMiB * static_cast<double>(inputBytes) / kMiB;
}

// The budget's memory, but never more than half of the machine: the host keeps the rest.
std::uint64_t MemoryBytes(const KernelReadingSettings& settings, std::uint64_t inputBytes, const ReadBudget& budget) {
  if (settings.memoryBytes > 0) return settings.memoryBytes;
  double bytes = (budget.baseMiB + budget.memoryMiBPerMiB * static_cast<double>(inputBytes) / kMiB) * kMiB;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    bytes = std::min(bytes, static_cast<double>(pages) * static_cast<double>(pageSize) / 2);
  return static_cast<std::uint64_t>(bytes);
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

std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool space = std::iscntrl(static_cast<unsigned char>(c)) != 0 || c == ' ';
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
    if (line.size() > kMaxReasonLength) {
      line.resize(kMaxReasonLength - 3);
      return line + "...";
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void SetKernelReading(const KernelReadingSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}

KernelReadingSettings GetKernelReading() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_settings;
}

bool RunKernelRead(const std::function<bool(std::vector<char>* output, std::string& reason)>& read,
                   std::uint64_t inputBytes, const ReadBudget& budget, std::vector<char>& output, std::string& reason) {
  output.clear();
  reason.clear();
  const KernelReadingSettings settings = GetKernelReading();
  const double cpuSeconds = CpuSeconds(settings, inputBytes, budget);
  const std::string outOfTime = "the reader used more than " + Seconds(cpuSeconds) + " of CPU time";

  if (settings.mode == eVEKKernelReadingInProcess) {
    bool succeeded = false;
    std::string why;
    int signal = 0;
    const GuardEnd end = RunGuarded([&] { succeeded = read(nullptr, why); }, cpuSeconds, signal);
    if (end == GuardEnd::Crashed) reason = Crash(signal);
    if (end == GuardEnd::OutOfTime) reason = outOfTime;
    if (end == GuardEnd::Done && !succeeded) reason = OneLine(why);
    return end == GuardEnd::Done && succeeded;
  }

  ChildLimits limits;
  limits.cpuSeconds = cpuSeconds;
  limits.wallSeconds = 4.0 * cpuSeconds;
  limits.memoryBytes = MemoryBytes(settings, inputBytes, budget);
  ChildResult result = RunInChild(
      [&](std::vector<char>& out) {
        std::string why;
        if (read(&out, why)) return true;
        // A failed read sends its reason instead of its results.
        out.assign(why.begin(), why.end());
        return false;
      },
      limits);
  switch (result.end) {
    case ChildEnd::Done:
      output.swap(result.output);
      return true;
    case ChildEnd::Failed:
      reason = OneLine(std::string(result.output.begin(), result.output.end()));
      break;
    case ChildEnd::Crashed:
      reason = Crash(result.signal);
      break;
    case ChildEnd::OutOfTime:
      reason = outOfTime;
      break;
    case ChildEnd::Late:
      reason = "the reader did not finish within " + Seconds(limits.wallSeconds);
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
