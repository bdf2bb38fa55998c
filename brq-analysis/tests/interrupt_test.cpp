// A stop asked by the host ends a long loop between two steps with Interrupted, and a run without
// a pending stop is the same run as without a host.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/interrupt.hpp"
#include "dynamics/dense_model.hpp"
#include "frame_fixtures.hpp"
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
    EXPECT_EQ(checks, 49 + 4);  // one check before each step, and both sides of the two dense Cholesky factors
    EXPECT_EQ(hosted.displacements, alone.displacements);
  }
  brq_model::check_interrupt();  // no host: never stops
}

// A stop at any look for Ctrl-C ends the call with Interrupted, never with an engine error, and
// without a stop the answer is that of a run without a host. The dense eigen analyses make one
// library call per step (Cholesky factor, reduction, the decomposition itself) and look on both
// sides of each; the static solve looks between its steps and inside the factorisation.
TEST(Interrupt, AnalysesStopAtEveryLookAndOtherwiseAnswerAsBefore) {
  const brq_model::Model cantilever = modal_fixtures::cantilever(6);
  frame_fixtures::Builder column;
  column.model = modal_fixtures::simply_supported(6, {1e6, 0.0, 1.0, 1e-6});
  column.load_case({frame_fixtures::nodal(7, 0, -1.0)});
  const brq_model::Model grillage = frame_fixtures::grillage();
  const auto shapes = [](const ModalResult& r) {
    std::vector<double> all;
    for (const Mode& m : r.modes) {
      all.push_back(m.omega);
      all.insert(all.end(), m.shape.begin(), m.shape.end());
    }
    return all;
  };
  const auto displacements = [](const brq_analysis::StaticResults& r) {
    std::vector<double> all;
    for (const brq_analysis::CaseResult& c : r.cases) all.insert(all.end(), c.u_full.begin(), c.u_full.end());
    return all;
  };
  struct LongCall {
    const char* name;
    int fewest_looks;
    std::function<std::vector<double>()> run;
  };
  // Looks at least: around the Cholesky factor (2), the two triangular solves of the reduction (3),
  // the decomposition (2) and the back transform of the vectors (2); the static solve's steps.
  const LongCall calls[] = {
      {"modal_analysis", 9, [&] { return shapes(modal_analysis(cantilever, {})); }},
      {"modal_frequencies", 7, [&] { return modal_frequencies(cantilever); }},
      {"buckling_loads", 7 + 5, [&] { return buckling_loads(column.model, 0); }},
      {"solve_static", 5, [&] { return displacements(brq_analysis::solve_static(grillage)); }},
  };
  for (const LongCall& call : calls) {
    SCOPED_TRACE(call.name);
    const std::vector<double> alone = call.run();
    int looks = 0;
    {
      const HostCheck never(0);
      EXPECT_EQ(call.run(), alone);
      looks = checks;
    }
    EXPECT_GE(looks, call.fewest_looks);
    for (int k = 1; k <= looks; ++k) {
      const HostCheck host(k);
      EXPECT_THROW((void)call.run(), brq_model::Interrupted) << "look " << k;
    }
  }
}

}  // namespace
