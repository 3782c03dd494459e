/*
 * Holds the one lock that callers share, built on first use.
 */
#include "python/library_access.h"

namespace vekpy {

std::recursive_mutex& LibraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace vekpy
