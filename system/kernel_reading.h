// Reads by the kernel of input that may be damaged or crafted, run as the host chose
// (SetKernelReading): in a child process, or guarded on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VEK_System {

// The automatic CPU budget of a kind of read: base seconds plus seconds per MiB of input.
struct ReadBudget {
  double baseSeconds;
  double secondsPerMiB;
};

constexpr ReadBudget kModelFileBudget{60.0, 60.0};
constexpr ReadBudget kBodyBytesBudget{10.0, 20.0};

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
