// Taking and releasing the access flag; waiting for another thread's access.
#include "brq_py/access_flag.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include "brq_py/errors.hpp"

namespace brasquel {

namespace {
constexpr const char* kExclusiveConflict = "Already borrowed";
constexpr const char* kSharedConflict = "Already mutably borrowed";

// Who holds and who waits for which flag. Read and written only with the interpreter lock held
// (the lock is released only around the wait itself).
struct Holding {
  const AccessFlag* flag;
  std::thread::id thread;
};
std::vector<Holding> holdings;  // one entry per access held
std::vector<Holding> waits;     // one entry per waiting thread

void forget_one(std::vector<Holding>& list, const AccessFlag& flag, std::thread::id thread) {
  const auto it = std::find_if(list.rbegin(), list.rend(), [&](const Holding& h) {
    return h.flag == &flag && h.thread == thread;
  });
  if (it != list.rend()) list.erase(std::next(it).base());
}

// Whether waiting for `flag` could never end: this thread holds it (re-entry), or a holder waits,
// through a chain of holders and waits, for a flag this thread holds.
bool waiting_would_block_forever(const AccessFlag& flag, std::thread::id self) {
  std::vector<const AccessFlag*> pending{&flag};
  std::vector<const AccessFlag*> seen;
  while (!pending.empty()) {
    const AccessFlag* current = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), current) != seen.end()) continue;
    seen.push_back(current);
    for (const Holding& held : holdings) {
      if (held.flag != current) continue;
      if (held.thread == self) return true;
      for (const Holding& wait : waits) {
        if (wait.thread == held.thread) pending.push_back(wait.flag);
      }
    }
  }
  return false;
}

[[noreturn]] void conflict(OnConflict on_conflict, const char* message) {
  if (on_conflict == OnConflict::Fault) throw InternalFault(message);
  raise(PyExc_RuntimeError, message);
}

// Takes the flag with `try_take`. A conflict with this thread's own access raises, and so does
// one that would wait in a cycle with other threads; otherwise the other threads' accesses are
// waited for with the interpreter lock released.
template <typename TryTake>
void take(AccessFlag& flag, TryTake try_take, OnConflict on_conflict, const char* message) {
  const std::thread::id self = std::this_thread::get_id();
  while (!try_take()) {
    if (waiting_would_block_forever(flag, self)) conflict(on_conflict, message);
    const std::intptr_t seen = flag.state();
    waits.push_back({&flag, self});
    Py_BEGIN_ALLOW_THREADS
    flag.wait_change(seen);
    Py_END_ALLOW_THREADS
    forget_one(waits, flag, self);
  }
  holdings.push_back({&flag, self});
}

void release(const AccessFlag& flag) { forget_one(holdings, flag, std::this_thread::get_id()); }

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
  release(flag_);
  flag_.release_exclusive();
}

SharedAccess::SharedAccess(AccessFlag& flag, OnConflict on_conflict) : flag_(&flag) {
  take(flag, [&] { return flag.try_shared(); }, on_conflict, kSharedConflict);
}

SharedAccess::~SharedAccess() {
  if (flag_ == nullptr) return;
  release(*flag_);
  flag_->release_shared();
}

}  // namespace brasquel
