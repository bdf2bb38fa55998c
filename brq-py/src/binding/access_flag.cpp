// Taking and releasing the access flag; waiting for another thread's access.
#include "brq_py/access_flag.hpp"

#include <algorithm>
#include <vector>

#include "brq_py/errors.hpp"

namespace brasquel {

namespace {
constexpr const char* kExclusiveConflict = "Already borrowed";
constexpr const char* kSharedConflict = "Already mutably borrowed";

// The flags this thread holds, once per access it holds.
thread_local std::vector<const AccessFlag*> held_here;

bool held_by_this_thread(const AccessFlag& flag) {
  return std::find(held_here.begin(), held_here.end(), &flag) != held_here.end();
}

void forget(const AccessFlag& flag) {
  const auto it = std::find(held_here.rbegin(), held_here.rend(), &flag);
  if (it != held_here.rend()) held_here.erase(std::next(it).base());
}

[[noreturn]] void conflict(OnConflict on_conflict, const char* message) {
  if (on_conflict == OnConflict::Fault) throw InternalFault(message);
  raise(PyExc_RuntimeError, message);
}

// Takes the flag with `try_take`; a conflict with this thread's own access raises, a conflict
// with other threads' accesses waits for them with the interpreter lock released.
template <typename TryTake>
void take(AccessFlag& flag, TryTake try_take, OnConflict on_conflict, const char* message) {
  while (!try_take()) {
    if (held_by_this_thread(flag)) conflict(on_conflict, message);
    const std::intptr_t seen = flag.state();
    Py_BEGIN_ALLOW_THREADS
    flag.wait_change(seen);
    Py_END_ALLOW_THREADS
  }
  held_here.push_back(&flag);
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

void AccessFlag::release_exclusive() noexcept {
  state_.store(0);
  state_.notify_all();
}

void AccessFlag::release_shared() noexcept {
  state_.fetch_sub(1);
  state_.notify_all();
}

ExclusiveAccess::ExclusiveAccess(AccessFlag& flag, OnConflict on_conflict) : flag_(flag) {
  take(flag, [&] { return flag.try_exclusive(); }, on_conflict, kExclusiveConflict);
}

ExclusiveAccess::~ExclusiveAccess() {
  forget(flag_);
  flag_.release_exclusive();
}

SharedAccess::SharedAccess(AccessFlag& flag, OnConflict on_conflict) : flag_(&flag) {
  take(flag, [&] { return flag.try_shared(); }, on_conflict, kSharedConflict);
}

SharedAccess::~SharedAccess() {
  if (flag_ == nullptr) return;
  forget(*flag_);
  flag_->release_shared();
}

}  // namespace brasquel
