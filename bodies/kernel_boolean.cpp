#include "bodies/kernel_boolean.h"
#include "object_model/boost_names.h"

namespace vek {

namespace {

thread_local ScopedBooleanObserver* activeObserver = nullptr;

}  // namespace

ScopedBooleanObserver::ScopedBooleanObserver(Observer observer)
    : observer_(std::move(observer)), outer_(activeObserver) {
  activeObserver = this;
}

ScopedBooleanObserver::~ScopedBooleanObserver() { activeObserver = outer_; }

void KernelBoolean(const shared_ptr<IVEKTopolBody>& target, vek_long operation,
                   const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
  error = 0;
  if (activeObserver != nullptr && activeObserver->observer_) activeObserver->observer_(target, operation, tools);
  try {
    target->Boolean(operation, tools, error, results);
  } catch (...) {
    // Whatever the kernel threw, the operation failed; its partial results are not trusted.
    error = kBooleanThrew;
    results = vek_shared_array<shared_ptr<IVEKTopolBody>>();
  }
}

}  // namespace vek
