// The access flag of every object of the module's classes and the guards that take it.
//
// 0 free, -1 held exclusively, n > 0 held by n shared accesses. It guards an object against
// re-entrant use from Python within one thread (a conversion hook calling back into the object);
// the interpreter lock is held throughout.
#pragma once

#include <atomic>
#include <cstdint>

namespace brasquel {

class AccessFlag {
 public:
  bool try_exclusive() noexcept;
  bool try_shared() noexcept;
  void release_exclusive() noexcept { state_.store(0); }
  void release_shared() noexcept { state_.fetch_sub(1); }
  std::intptr_t state() const noexcept { return state_.load(); }

 private:
  std::atomic<std::intptr_t> state_{0};
};

// What a conflict raises: RuntimeError ("Already borrowed" / "Already mutably borrowed"), or the
// fault exception with a message beginning with those words.
enum class OnConflict { Raise, Fault };

class ExclusiveAccess {
 public:
  explicit ExclusiveAccess(AccessFlag& flag, OnConflict on_conflict = OnConflict::Raise);
  ~ExclusiveAccess() { flag_.release_exclusive(); }
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

 private:
  AccessFlag& flag_;
};

class SharedAccess {
 public:
  explicit SharedAccess(AccessFlag& flag, OnConflict on_conflict = OnConflict::Raise);
  ~SharedAccess() { flag_.release_shared(); }
  SharedAccess(const SharedAccess&) = delete;
  SharedAccess& operator=(const SharedAccess&) = delete;

 private:
  AccessFlag& flag_;
};

}  // namespace brasquel
