// Reads by the kernel of input that may be damaged or crafted, run as the host chose
// (SetKernelReading): in a child process, or guarded on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VEK_System {

// The automatic limits of a kind of read: CPU seconds and memory for any input, and more per MiB
// of input. They follow from the measured speed and memory of the kernel's readers, with a wide
// margin (see kernel_reading.cpp).
struct ReadBudget {
  double baseSeconds;
  double secondsPerMiB;
  double baseMiB;
  double memoryMiBPerMiB;
};

extern const ReadBudget kStepFileBudget;
extern const ReadBudget kBrepFileBudget;
extern const ReadBudget kBodyBytesBudget;

// Runs `read`. Isolated, it runs in a child with `output` set, and what it appends there
// comes back in `output` once the child has finished well; in process, it runs here with
// `output` null and keeps its results itself. True when `read` returned true; otherwise
// false with `reason` saying, in one line, what ended it: the reason `read` gave when it
// returned false ("line 12: unexpected end of file"), or how it was stopped ("the reader
// crashed (Segmentation fault)", ...).
bool RunKernelRead(const std::function<bool(std::vector<char>* output, std::string& reason)>& read,
                   std::uint64_t inputBytes, const ReadBudget& budget, std::vector<char>& output, std::string& reason);

// `text` on one line: control characters become spaces, runs of spaces one space, and a long
// text ends in "...".
std::string OneLine(const std::string& text);

}  // namespace VEK_System
