// A plane evaluation is one pass over the fibres on the stack: no heap allocation, whatever the
// number of fibres.
#include <gtest/gtest.h>

#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "counting_new.hpp"
#include "section_fixtures.hpp"

namespace brq_fiber::engine {
namespace {

TEST(PlaneEvaluation, AllocatesNothing) {
  const std::vector<ambient::AmbientLaw> laws{ambient::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0},
                                              ambient::Bilinear{200e9, 435e6, 0.01}};
  std::vector<Fiber> fibers = testing::rectangle(0.4, 0.8, 20, 50);
  for (const Fiber& f : testing::rectangle(0.3, 0.7, 2, 2, 1)) fibers.push_back(f);
  const StrainPlane plane{-5e-4, 4e-3, 1e-3};
  const long before = testing::heap_allocations();
  const Resultants s = integrate(fibers, laws, plane);
  const TangentResultants tr = tangent_resultants_raw(fibers, laws, plane);
  const SectionTangent k0 = k0_matrix(fibers, laws);
  const auto lu = linalg::lu_pp(tr.k);
  EXPECT_EQ(testing::heap_allocations() - before, 0);
  EXPECT_EQ(s.n, tr.s.n);
  EXPECT_GT(k0[0][0], 0.0);
  EXPECT_TRUE(lu);
}

}  // namespace
}  // namespace brq_fiber::engine
