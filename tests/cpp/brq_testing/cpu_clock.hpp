// CPU time of the test process, every thread: bounds on the work of a call that a busy machine
// cannot break (it stretches wall-clock time, not this).
#pragma once

#include <ctime>

namespace brq_testing {

// Seconds since it was made.
class CpuStopwatch {
 public:
  CpuStopwatch() : start_(now()) {}
  double seconds() const { return now() - start_; }

 private:
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  }
  double start_;
};

}  // namespace brq_testing
