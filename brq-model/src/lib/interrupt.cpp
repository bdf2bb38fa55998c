// The host's interruption test, one per process.
#include "brq_model/interrupt.hpp"

#include <atomic>

namespace brq_model {
namespace {

// One host callback per process, swapped atomically, while each thread keeps its own chain of
// relays.
std::atomic<InterruptCheck> host_check{nullptr};
thread_local const RelayedStop* innermost_relay = nullptr;

}  // namespace

void set_interrupt_check(InterruptCheck check) noexcept { host_check.store(check, std::memory_order_release); }

// Relays on this thread are tested before the host callback; either one throws Interrupted.
void check_interrupt() {
  if (innermost_relay != nullptr && innermost_relay->stopped()) throw Interrupted{};
  const InterruptCheck check = host_check.load(std::memory_order_acquire);
  if (check != nullptr && check()) throw Interrupted{};
}

// The constructor pushes onto this thread's chain and the destructor pops it, so relays must nest
// in scope order.
RelayedStop::RelayedStop(const std::atomic<bool>& stop) noexcept : stop_(&stop), outer_(innermost_relay) {
  innermost_relay = this;
}

RelayedStop::~RelayedStop() { innermost_relay = outer_; }

bool RelayedStop::stopped() const noexcept {
  for (const RelayedStop* relay = this; relay != nullptr; relay = relay->outer_)
    if (relay->stop_->load(std::memory_order_acquire)) return true;
  return false;
}

}  // namespace brq_model
