#include "bodies/kernel_boolean.h"

namespace vek {

void KernelBoolean(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                   const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
  error = 0;
  try {
    target->Boolean(operation, tools, error, results);
  } catch (...) {
    // Whatever the kernel threw, the operation failed; its partial results are not trusted.
    error = kBooleanThrew;
    results = vek_shared_array<shared_ptr<IVEKTopolBody>>();
  }
}

}  // namespace vek
