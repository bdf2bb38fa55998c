// Taking and releasing the access flag.
#include "brq_py/access_flag.hpp"

#include "brq_py/errors.hpp"

namespace brasquel {

namespace {
constexpr const char* kExclusiveConflict = "Already borrowed";
constexpr const char* kSharedConflict = "Already mutably borrowed";

[[noreturn]] void conflict(OnConflict on_conflict, const char* message) {
  if (on_conflict == OnConflict::Fault) throw InternalFault(message);
  raise(PyExc_RuntimeError, message);
}
}  // namespace

bool AccessFlag::try_exclusive() noexcept {
  std::intptr_t expected = 0;
  return state_.compare_exchange_strong(expected, -1);
}

bool AccessFlag::try_shared() noexcept {
  std::intptr_t current = state_.load();
  while (true) {
    if (current == -1) return false;
    if (state_.compare_exchange_weak(current, current + 1)) return true;
  }
}

ExclusiveAccess::ExclusiveAccess(AccessFlag& flag, OnConflict on_conflict) : flag_(flag) {
  if (!flag_.try_exclusive()) conflict(on_conflict, kExclusiveConflict);
}

SharedAccess::SharedAccess(AccessFlag& flag, OnConflict on_conflict) : flag_(flag) {
  if (!flag_.try_shared()) conflict(on_conflict, kSharedConflict);
}

}  // namespace brasquel
