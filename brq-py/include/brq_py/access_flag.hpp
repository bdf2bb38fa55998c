// The access flag of every object of the module's classes and the guards that take it.
//
// 0 free, -1 held exclusively, n > 0 held by n shared accesses. It guards an object against
// re-entrant use from Python within one thread (a conversion hook calling back into the object):
// a conflict with an access this thread holds raises, and so does one whose wait would close a
// cycle of threads waiting for each other. A flag held by other threads only is waited for, with
// the interpreter lock released during the wait, so that concurrent scripts see each call whole;
// this wait is the only place where the binding releases the interpreter lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace brasquel {

class AccessFlag {
 public:
  bool try_exclusive() noexcept;
  bool try_shared() noexcept;
  void release_exclusive() noexcept;
  void release_shared() noexcept;
  std::intptr_t state() const noexcept { return state_.load(); }
  // Blocks until the state differs from `seen` (interpreter lock released by the caller).
  void wait_change(std::intptr_t seen) const noexcept { state_.wait(seen); }

 private:
  std::atomic<std::intptr_t> state_{0};
};

// What a conflict on this thread raises: RuntimeError ("Already borrowed" / "Already mutably
// borrowed"), or the fault exception with a message beginning with those words.
enum class OnConflict { Raise, Fault };

class ExclusiveAccess {
 public:
  explicit ExclusiveAccess(AccessFlag& flag, OnConflict on_conflict = OnConflict::Raise);
  ~ExclusiveAccess();
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

 private:
  AccessFlag& flag_;
};

class SharedAccess {
 public:
  explicit SharedAccess(AccessFlag& flag, OnConflict on_conflict = OnConflict::Raise);
  ~SharedAccess();
  SharedAccess(SharedAccess&& other) noexcept : flag_(other.flag_) { other.flag_ = nullptr; }
  SharedAccess(const SharedAccess&) = delete;
  SharedAccess& operator=(const SharedAccess&) = delete;
  SharedAccess& operator=(SharedAccess&&) = delete;

 private:
  AccessFlag* flag_;  // null once moved from
};

}  // namespace brasquel
