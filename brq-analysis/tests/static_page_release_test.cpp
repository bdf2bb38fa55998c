// When the static solve hands freed heap pages back to the system. Returning them costs the next
// solve fresh page faults, so a small solve, which lowers no peak by it, keeps them.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <dlfcn.h>

#include <atomic>
#include <cstddef>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "frame_fixtures.hpp"

namespace {
std::atomic<int> trims{0};
}  // namespace

// Counts the calls and passes them on to the C library.
extern "C" int malloc_trim(std::size_t pad) noexcept {
  trims.fetch_add(1);
  using Trim = int (*)(std::size_t);
  static const auto next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
  return next != nullptr ? next(pad) : 0;
}

namespace {

using namespace frame_fixtures;

TEST(StaticPageRelease, SmallSolveKeepsItsFreedPages) {
  if (brq_model::worker_count() < 2) GTEST_SKIP() << "pages are only returned with several workers";
  const Model model = grillage();
  trims = 0;
  const auto results = brq_analysis::solve_static(model);
  ASSERT_FALSE(results.cases.empty());
  EXPECT_EQ(trims.load(), 0);
}

}  // namespace
#endif
