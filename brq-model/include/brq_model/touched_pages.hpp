// Growing a large vector into fresh memory takes one page fault per page on the calling thread
// (the kernel maps and zeroes each page at its first write). Writing one byte of every new page
// on the worker pool first spreads those faults over the cores; the resize then finds the pages
// mapped and only writes the values.
#pragma once

#include <cstddef>
#include <vector>

namespace brq_model {

// Writes a byte into every page of [begin, begin + bytes), raw storage that holds no object yet;
// small ranges are left alone.
void touch_pages(void* begin, std::size_t bytes);

// Hands the pages of freed heap memory back to the system. The allocator keeps what a phase frees
// for its own reuse, much of it in the worker threads' arenas where the next phase's allocations
// of other sizes do not fit; the resident memory then holds it beside the next phase's data.
void release_free_pages();

// v.resize(n), the fresh part of the storage touched on the pool first.
template <typename T>
void resize_on_touched_pages(std::vector<T>& v, std::size_t n) {
  if (n > v.capacity()) {
    v.reserve(n);
    touch_pages(v.data() + v.size(), (n - v.size()) * sizeof(T));
  }
  v.resize(n);
}

}  // namespace brq_model
