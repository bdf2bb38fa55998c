// A plane evaluation is one pass over the fibres on the stack: no heap allocation, whatever the
// number of fibres. The global allocator of this test program counts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "section_fixtures.hpp"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace brq_fiber::engine {
namespace {

TEST(PlaneEvaluation, AllocatesNothing) {
  const std::vector<ambient::AmbientLaw> laws{ambient::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0},
                                              ambient::Bilinear{200e9, 435e6, 0.01}};
  std::vector<Fiber> fibers = testing::rectangle(0.4, 0.8, 20, 50);
  for (const Fiber& f : testing::rectangle(0.3, 0.7, 2, 2, 1)) fibers.push_back(f);
  const StrainPlane plane{-5e-4, 4e-3, 1e-3};
  const long before = g_allocations.load();
  const Resultants s = integrate(fibers, laws, plane);
  const TangentResultants tr = tangent_resultants_raw(fibers, laws, plane);
  const SectionTangent k0 = k0_matrix(fibers, laws);
  const auto lu = linalg::lu_pp(tr.k);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(s.n, tr.s.n);
  EXPECT_GT(k0[0][0], 0.0);
  EXPECT_TRUE(lu);
}

}  // namespace
}  // namespace brq_fiber::engine
