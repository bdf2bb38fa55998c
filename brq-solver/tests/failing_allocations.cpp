// Replaces the global allocation functions of the test program, and the factorisation library's
// allocator hooks, with ones that fail one chosen allocation while armed.
#include "failing_allocations.hpp"

#include <SuiteSparse_config.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> remaining{0};  // allocations left before the one that fails
std::atomic<bool> reached{false};

// True when this allocation is the one to fail.
bool fails_now() {
  if (!armed.load(std::memory_order_relaxed)) return false;
  if (remaining.fetch_sub(1, std::memory_order_relaxed) != 0) return false;
  armed.store(false, std::memory_order_relaxed);
  reached.store(true, std::memory_order_relaxed);
  return true;
}

void* (*library_malloc)(std::size_t) = nullptr;
void* (*library_calloc)(std::size_t, std::size_t) = nullptr;
void* (*library_realloc)(void*, std::size_t) = nullptr;

void* failing_malloc(std::size_t size) { return fails_now() ? nullptr : library_malloc(size); }
void* failing_calloc(std::size_t count, std::size_t size) {
  return fails_now() ? nullptr : library_calloc(count, size);
}
void* failing_realloc(void* p, std::size_t size) { return fails_now() ? nullptr : library_realloc(p, size); }

}  // namespace

void* operator new(std::size_t size) {
  if (!fails_now())
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers take the nothrow form; it must pair with the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return fails_now() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace brq_solver::testing {

FailingAllocation::FailingAllocation(std::size_t k) {
  library_malloc = SuiteSparse_config.malloc_func;
  library_calloc = SuiteSparse_config.calloc_func;
  library_realloc = SuiteSparse_config.realloc_func;
  SuiteSparse_config.malloc_func = &failing_malloc;
  SuiteSparse_config.calloc_func = &failing_calloc;
  SuiteSparse_config.realloc_func = &failing_realloc;
  reached.store(false);
  remaining.store(k);
  armed.store(true);
}

FailingAllocation::~FailingAllocation() {
  armed.store(false);
  SuiteSparse_config.malloc_func = library_malloc;
  SuiteSparse_config.calloc_func = library_calloc;
  SuiteSparse_config.realloc_func = library_realloc;
}

bool FailingAllocation::failed() const { return reached.load(); }

}  // namespace brq_solver::testing
