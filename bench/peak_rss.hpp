// The peak resident memory of this process so far, for the benchmarks' timing lines.
#pragma once

#include <sys/resource.h>

inline long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}
