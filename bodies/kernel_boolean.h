// The one place where the module asks the kernel for a Boolean operation.
#pragma once

#include <functional>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace vek {

// The kernel's failure value when its Boolean threw instead of returning.
constexpr vek_long kBooleanThrew = 2;

// Runs target's Boolean with the tools. A kernel that throws is a failed Boolean: `error` becomes
// non-zero and `results` empty, and nothing reaches the caller.
void KernelBoolean(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                   const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results);

// While it lives, sees every kernel Boolean that KernelBoolean runs on this thread, before it runs:
// tests count them, benchmarks replay them. The innermost observer of a thread sees the calls.
class ScopedBooleanObserver {
 public:
  using Observer = std::function<void(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                                      const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools)>;
  explicit ScopedBooleanObserver(Observer observer);
  ~ScopedBooleanObserver();
  ScopedBooleanObserver(const ScopedBooleanObserver&) = delete;
  ScopedBooleanObserver& operator=(const ScopedBooleanObserver&) = delete;

 private:
  friend void KernelBoolean(const shared_ptr<IVEKTopolBody>&, vek_long,
                            const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long&,
                            vek_shared_array<shared_ptr<IVEKTopolBody>>&);
  Observer observer_;
  ScopedBooleanObserver* outer_;
};

}  // namespace vek
