// The one place where the module asks the kernel for a Boolean operation.
#pragma once

#include "vek/kernel.h"

namespace vek {

// The kernel's failure value when its Boolean threw instead of returning.
constexpr vek_long kBooleanThrew = 2;

// Runs target's Boolean with the tools. A kernel that throws is a failed Boolean: `error` becomes
// non-zero and `results` empty, and nothing reaches the caller.
void KernelBoolean(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                   const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results);

}  // namespace vek
