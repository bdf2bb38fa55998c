// The host's interruption test, one per process.
#include "brq_model/interrupt.hpp"

#include <atomic>

namespace brq_model {
namespace {

std::atomic<InterruptCheck> host_check{nullptr};
thread_local const std::atomic<bool>* relayed_stop = nullptr;

}  // namespace

void set_interrupt_check(InterruptCheck check) noexcept { host_check.store(check, std::memory_order_release); }

void check_interrupt() {
  if (relayed_stop != nullptr && relayed_stop->load(std::memory_order_acquire)) throw Interrupted{};
  const InterruptCheck check = host_check.load(std::memory_order_acquire);
  if (check != nullptr && check()) throw Interrupted{};
}

RelayedStop::RelayedStop(const std::atomic<bool>& stop) noexcept : outer_(relayed_stop) { relayed_stop = &stop; }

RelayedStop::~RelayedStop() { relayed_stop = outer_; }

}  // namespace brq_model
