// The section checks look for Ctrl-C as they evaluate the section over and over: a stop at any look
// ends the call with Interrupted, never with an RcError, and a host that never stops changes no bit.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "brq_rc/capacity.hpp"
#include "brq_rc/state.hpp"
#include "brq_testing/host_stop.hpp"
#include "rc_fixtures.hpp"

namespace brq_rc::testing {
namespace {

TEST(RcInterrupt, StateCapacityAndVerdictStopAtEveryLookAndOtherwiseAnswerAsBefore) {
  std::vector<Rebar> bars;
  add_row(bars, 3, 0.02, -0.2, 0.1);
  add_row(bars, 2, 0.016, 0.2, 0.1);
  // Few fibres for the biaxial search, whose angle turns make it the longest of the three.
  const ConcreteSection fine = rectangle(0.3, 0.5, 20, 100), coarse = rectangle(0.3, 0.5, 10, 20);
  struct Check {
    const char* name;
    int fewest_looks;
    std::function<std::vector<double>()> run;
  };
  const Check checks[] = {
      {"solve_state", 3,
       [&] {
         const SectionState s = state::solve_state(fine, bars, {-500e3, -60e3, 20e3});
         return std::vector<double>{s.eps0, s.ky, s.kz};
       }},
      {"ultimate_capacity, uniaxial", 10,
       [&] {
         const SectionAction r = capacity::ultimate_capacity(fine, bars, {-500e3, -100e3, 0.0});
         return std::vector<double>{r.n, r.my, r.mz};
       }},
      {"justify_uls, biaxial", 10,
       [&] { return std::vector<double>{capacity::justify_uls(coarse, bars, {-500e3, -100e3, -40e3}).value}; }},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.name);
    const std::vector<double> alone = check.run();
    {
      const brq_testing::StopAtLook never(0);
      EXPECT_EQ(check.run(), alone);
    }
    EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)check.run(); }, check.fewest_looks));
  }
}

}  // namespace
}  // namespace brq_rc::testing
