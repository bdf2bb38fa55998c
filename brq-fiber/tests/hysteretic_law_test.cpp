// Hysteretic fibre laws on short strain histories traced by hand, their constructors and errors.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "brq_fiber/hereditary/hereditary_law_error.hpp"
#include "brq_fiber/hereditary/hysteretic_law.hpp"
#include "expect_failures.hpp"

namespace brq_fiber::hereditary {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Step {
  double eps, sigma, tangent, plastic_strain, memory;
};

void trace(const HystereticFiberLaw& law, const std::vector<Step>& steps) {
  HereditaryFiberState state = initial_state(law);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.eps);
    const HereditaryFiberState prior = state;
    const HystereticUpdate u = HystereticFiberLaw::update(law, state, s.eps);
    EXPECT_EQ(state, prior);  // the prior state is never changed
    EXPECT_NEAR(u.sigma, s.sigma, 1e-3);
    EXPECT_NEAR(u.tangent, s.tangent, 1e-3);
    EXPECT_EQ(u.state.sigma, u.sigma);
    EXPECT_EQ(u.state.tangent, u.tangent);
    EXPECT_EQ(u.state.eps, s.eps);
    EXPECT_NEAR(u.state.plastic_strain, s.plastic_strain, 1e-15);
    EXPECT_NEAR(u.state.memory, s.memory, 1e-3);
    state = u.state;
  }
}

// Perfect plasticity cycled to +-3 per mille: yield at 2 per mille, elastic unloading of 400 MPa.
TEST(HystereticLaw, SteelCycleWithoutHardening) {
  const auto steel = HystereticFiberLaw::steel_kinematic(200e9, 400e6, 0.0);
  trace(steel, {
                   {0.003, 400e6, 0.0, 0.001, 0.0},
                   {0.0, -200e6, 200e9, 0.001, 0.0},
                   {-0.003, -400e6, 0.0, -0.001, 0.0},
                   {0.0, 200e6, 200e9, -0.001, 0.0},
                   {0.003, 400e6, 0.0, 0.001, 0.0},
               });
}

// b = 0.01: H = E*b/(1 - b); past yield the stress grows with b*E and the back stress by H*dgamma.
TEST(HystereticLaw, SteelWithKinematicHardening) {
  const auto steel = HystereticFiberLaw::steel_kinematic(200e9, 400e6, 0.01);
  const double dgamma = 200e6 / (200e9 + 200e9 * 0.01 / 0.99);
  trace(steel, {
                   {0.003, 402e6, 2e9, dgamma, 2e6},
                   {0.0, -200e9 * dgamma, 200e9, dgamma, 2e6},
               });
}

TEST(HystereticLaw, ConcreteUnloadsAndRecloses) {
  const auto concrete = HystereticFiberLaw::concrete_no_tension(20e6, 0.002, 0.0035, 2.0, 30e9);
  const double eps0 = -0.002 + 20e6 / 30e9;
  trace(concrete, {
                      {-0.001, -15e6, 10e9, -0.001 + 15e6 / 30e9, -0.001},  // on the parabola
                      {-0.002, -20e6, 0.0, eps0, -0.002},                   // end of the parabola
                      {-0.001, 0.0, 0.0, eps0, -0.002},                     // the gap is open
                      {-0.0015, 30e9 * (-0.0015 - eps0), 30e9, eps0, -0.002},
                      {0.001, 0.0, 0.0, eps0, -0.002},                      // no tension
                      {-0.0025, -20e6, 0.0, -0.0025 + 20e6 / 30e9, -0.0025},  // back on the envelope
                  });
  trace(concrete, {
                      {-0.004, 0.0, 0.0, -0.004, -0.004},  // crushed
                      {-0.003, 0.0, 0.0, -0.004, -0.004},
                  });
  trace(concrete, {{0.002, 0.0, 0.0, 0.0, 0.0}});
}

TEST(HystereticLaw, VirginStatesAndTangentSup) {
  const auto steel = HystereticFiberLaw::steel_kinematic(2e11, 5e8, 0.0);
  const auto concrete = HystereticFiberLaw::ec2_concrete_no_tension(30e6, 20e6, 30e9);
  EXPECT_EQ(initial_state(steel), (HereditaryFiberState{StateKind::Steel, 0.0, 0.0, 2e11, 0.0, 0.0}));
  EXPECT_EQ(initial_state(concrete), (HereditaryFiberState{StateKind::Concrete, 0.0, 0.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(concrete, (HystereticFiberLaw{ConcreteNoTension{20e6, 0.002, 0.0035, 2.0, 30e9}}));
  EXPECT_EQ(tangent_sup(steel), 2e11);
  EXPECT_EQ(tangent_sup(concrete), 30e9);
  EXPECT_EQ(tangent_sup(HystereticFiberLaw{ConcreteNoTension{20e6, 0.002, 0.0035, 2.0, kNaN}}), 20e9);
  const auto high = std::get<ConcreteNoTension>(HystereticFiberLaw::ec2_concrete_no_tension(90e6, 50e6, 30e9));
  EXPECT_NEAR(high.eps_cu2, 0.0026, 1e-15);
  EXPECT_NEAR(high.n, 1.4, 1e-15);
}

TEST(HystereticLaw, ErrorsInCheckOrder) {
  const auto steel = HystereticFiberLaw::steel_kinematic(2e11, 5e8, 0.0);
  const auto concrete = HystereticFiberLaw::concrete_no_tension(20e6, 0.002, 0.0035, 2.0, 30e9);
  testing::expect_failures<HereditaryLawError>({
      {"hardening ratio b = E_t/E must lie in [0, 1)", [] { HystereticFiberLaw::steel_kinematic(2e11, 5e8, 1.0); }},
      {"hardening ratio b = E_t/E must lie in [0, 1)", [] { HystereticFiberLaw::steel_kinematic(2e11, 5e8, -0.1); }},
      {"e must be finite", [] { HystereticFiberLaw::steel_kinematic(kNaN, -1.0, 2.0); }},
      {"fy must be > 0", [] { HystereticFiberLaw::steel_kinematic(2e11, 0.0, 2.0); }},
      {"fcd must be > 0", [] { HystereticFiberLaw::concrete_no_tension(-1.0, kNaN, 0.0035, 2.0, 30e9); }},
      {"eps_cu2 must not be below eps_c2",
       [] { HystereticFiberLaw::concrete_no_tension(20e6, 0.0035, 0.002, 2.0, 30e9); }},
      {"f_ck = 95000000 is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]",
       [] { HystereticFiberLaw::ec2_concrete_no_tension(95e6, 20e6, 30e9); }},
      {"f_ck = 0 is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]",
       [] { HystereticFiberLaw::ec2_concrete_no_tension(0.0, 20e6, 30e9); }},
      {"e_unl must be finite", [] { HystereticFiberLaw::ec2_concrete_no_tension(95e6, -1.0, kNaN); }},
      {"fcd must be > 0", [] { HystereticFiberLaw::ec2_concrete_no_tension(95e6, 0.0, -1.0); }},
      {"eps must be finite", [&] { HystereticFiberLaw::update(steel, initial_state(steel), kNaN); }},
      {"the supplied fibre state does not match the law (steel state vs concrete law or vice-versa)",
       [&] { HystereticFiberLaw::update(concrete, initial_state(steel), -0.001); }},
  });
}

}  // namespace
}  // namespace brq_fiber::hereditary
