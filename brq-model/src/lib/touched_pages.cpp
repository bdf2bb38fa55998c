// First touch of fresh pages on the worker pool.
#include "brq_model/touched_pages.hpp"

#include "brq_model/ordered_parallel.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brq_model {

void touch_pages(void* begin, std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kMinBytes = std::size_t{4} << 20;  // below this one thread faults as fast
  constexpr std::size_t kPagesPerTask = 64;
  if (bytes < kMinBytes) return;
  auto* first = static_cast<volatile unsigned char*>(begin);
  brq_model::parallel_for_ordered((bytes + kPage - 1) / kPage, kPagesPerTask,
                                  [&](std::size_t page) { first[page * kPage] = 0; });
}

void release_free_pages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace brq_model
