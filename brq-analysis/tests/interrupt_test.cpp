// A stop asked by the host ends a long loop between two steps with Interrupted, and a run without
// a pending stop is the same run as without a host.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_model/interrupt.hpp"
#include "dynamics/dense_model.hpp"
#include "modal_fixtures.hpp"

namespace {

using namespace brq_analysis::dynamics;

int checks = 0;
int stop_at = 0;
bool stop_when_counted() { return ++checks == stop_at; }

// Restores "no host" on every way out.
struct HostCheck {
  explicit HostCheck(int stop) {
    checks = 0;
    stop_at = stop;
    brq_model::set_interrupt_check(&stop_when_counted);
  }
  ~HostCheck() { brq_model::set_interrupt_check(nullptr); }
};

TEST(Interrupt, TimeIntegrationStopsBetweenStepsAndOtherwiseRunsAsBefore) {
  const brq_model::Model model = modal_fixtures::cantilever(4);
  const NewmarkParams params{0.6, 0.3025, -0.1};
  const std::size_t n = detail::prepare_dense_model(model, {"", "", "{} {}", ""}).dofs.n_free;
  std::vector<std::vector<double>> force;
  for (std::size_t k = 0; k < 50; ++k) {
    std::vector<double> row(n, 0.0);
    row[n - 2] = std::sin(0.2 * static_cast<double>(k));
    force.push_back(row);
  }
  const TimeHistory alone = time_integrate(model, force, {}, {}, params, 0.01, 0.2, 1e-3);
  {
    const HostCheck host(10);
    EXPECT_THROW((void)time_integrate(model, force, {}, {}, params, 0.01, 0.2, 1e-3), brq_model::Interrupted);
    EXPECT_EQ(checks, 10);
  }
  {
    const HostCheck never(0);
    const TimeHistory hosted = time_integrate(model, force, {}, {}, params, 0.01, 0.2, 1e-3);
    EXPECT_EQ(checks, 49);  // one check before each step
    EXPECT_EQ(hosted.displacements, alone.displacements);
  }
  brq_model::check_interrupt();  // no host: never stops
}

}  // namespace
