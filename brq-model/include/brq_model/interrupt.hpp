// Stopping a long analysis from outside: between two of its steps a loop asks the host (the
// Python binding, for Ctrl-C) whether a stop is pending, and unwinds with Interrupted if so.
#pragma once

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

// Throws Interrupted when the host's test says so.
void check_interrupt();

}  // namespace brq_model
