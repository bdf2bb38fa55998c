// Stopping a long analysis from outside: between two of its steps a loop asks the host (the
// Python binding, for Ctrl-C) whether a stop is pending, and unwinds with Interrupted if so.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace brq_model {

// Not an engine error: no analysis wraps it into its own error, so it reaches the host as is.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// The host's test, true when a stop is pending. Called on the thread that runs the analysis,
// at every step, so it must be cheap.
using InterruptCheck = bool (*)();

// Replaces the test (null: never stop). Without a host, loops run to their end.
void set_interrupt_check(InterruptCheck check) noexcept;

// Throws Interrupted when the host's test says so, or, on a thread running work for a call, when
// that call has relayed a stop to it (RelayedStop).
void check_interrupt();

// The host answers only on the thread that made the call; work that call hands to another thread
// learns of a stop through a flag the calling thread sets. While a RelayedStop is in scope on a
// thread, check_interrupt there also throws once `stop` is set, or the flag of any RelayedStop
// around it: work nested in relayed work (a parallel loop inside a background task) keeps
// hearing the outer stop.
class RelayedStop {
 public:
  explicit RelayedStop(const std::atomic<bool>& stop) noexcept;
  ~RelayedStop();
  RelayedStop(const RelayedStop&) = delete;
  RelayedStop& operator=(const RelayedStop&) = delete;

  // Whether this flag or an enclosing one on the thread is set.
  bool stopped() const noexcept;

 private:
  const std::atomic<bool>* stop_;
  const RelayedStop* outer_;
};

// Asks the host once every `period` ticks: for loops whose single pass is too cheap to ask each
// time (a sweep position costs tens of nanoseconds).
class InterruptPoll {
 public:
  explicit InterruptPoll(std::uint32_t period = 1024) : period_(period) {}
  // A poll ticked once per pass over `units_per_pass` units of work (the fibres of a section, the
  // frequencies of a station) that asks about once every `units_per_look` units, or at every pass
  // when a pass is longer.
  static InterruptPoll per_units(std::size_t units_per_pass, std::uint32_t units_per_look) {
    const std::size_t pass = units_per_pass == 0 ? 1 : units_per_pass;
    return InterruptPoll(pass >= units_per_look ? 1 : static_cast<std::uint32_t>(units_per_look / pass));
  }
  void tick() {
    if (++count_ >= period_) {
      count_ = 0;
      check_interrupt();
    }
  }

 private:
  std::uint32_t period_;
  std::uint32_t count_ = 0;
};

}  // namespace brq_model
