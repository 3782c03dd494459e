// The log: one replaceable sink; by default failures go to stderr. The enumeration logs from
// several threads: lines reach the sink one at a time, never interleaved.
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>

#include "vek/utils.h"

namespace {

int g_minimumSeverity = eVEKLogError;
VEKLogSink g_sink;
// Recursive: a sink may itself log.
std::recursive_mutex g_logMutex;

void DefaultSink(eVEKWrite2LogErrorCodes severity, const wchar_t* text, const void*) {
  if (static_cast<int>(severity) < g_minimumSeverity) return;
  std::fputs(VEKWideToUtf8(text).c_str(), stderr);
}

}  // namespace

void VEKWrite2Log_LPCaller(eVEKWrite2LogErrorCodes severity, const wchar_t* text, const void* caller) {
  if (text == nullptr) return;
  const std::lock_guard<std::recursive_mutex> lock(g_logMutex);
  if (g_sink) {
    g_sink(severity, text, caller);
  } else {
    DefaultSink(severity, text, caller);
  }
}

VEKLogSink VEKSetLogSink(const VEKLogSink& sink) {
  const std::lock_guard<std::recursive_mutex> lock(g_logMutex);
  VEKLogSink previous = g_sink;
  g_sink = sink;
  return previous;
}

void VEKSetLogMinimumSeverity(int severity) { g_minimumSeverity = severity; }
