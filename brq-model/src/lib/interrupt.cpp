// The host's interruption test, one per process.
#include "brq_model/interrupt.hpp"

#include <atomic>

namespace brq_model {
namespace {

std::atomic<InterruptCheck> host_check{nullptr};

}  // namespace

void set_interrupt_check(InterruptCheck check) noexcept { host_check.store(check, std::memory_order_release); }

void check_interrupt() {
  const InterruptCheck check = host_check.load(std::memory_order_acquire);
  if (check != nullptr && check()) throw Interrupted{};
}

}  // namespace brq_model
