// What the nonlinear drivers rely on in the linear pipeline: global reactions at rotated supports
// and a writable free solution that the recovery reads.
#include <gtest/gtest.h>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/validate.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;

// Bar from x = 0 to 2, fixed at a in a support frame turned by 0.5; the loads at c are 3 in dy and
// −1 in dx.
TEST(PipelineConformance, ReactionsAreInGlobalAxesAtRotatedSupports) {
  Builder b;
  const Id a = b.node(0.0), c = b.node(2.0);
  b.bar(a, c);
  b.support(a, kFixed).rot_alpha = 0.5;
  b.load_case({nodal(c, 1, 3.0), nodal(c, 0, -1.0)});
  const auto r = brq_analysis::solve_static(b.model);
  const auto& reactions = r.cases.at(0).reactions;
  EXPECT_NEAR(reactions[0], 1.0, 1e-9);
  EXPECT_NEAR(reactions[1], -3.0, 1e-9);
  // The moment about z is −3·2 = −6: the reactions are in global axes, not in the turned frame.
  EXPECT_NEAR(reactions[5], -6.0, 1e-9);
}

TEST(PipelineConformance, RecoveryReadsTheWrittenFreeSolution) {
  Builder b = continuous_beam(2, 3.0);
  b.load_case({uniform(1, -2.0)});
  const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(b.model, brq_model::validate(b.model));
  brq_analysis::SolvedCase solved = pipe.solve_case(b.model.load_cases[0]);
  const auto once = pipe.recover_case_result(b.model, b.model.load_cases[0], solved);
  // Scaling the written free solution and recovering again must double every entry of u_full, so
  // recovery reads `solved.u_free`.
  for (double& v : solved.u_free) v *= 2.0;
  const auto twice = pipe.recover_case_result(b.model, b.model.load_cases[0], solved);
  ASSERT_EQ(once.u_full.size(), twice.u_full.size());
  for (std::size_t k = 0; k < once.u_full.size(); ++k) EXPECT_EQ(twice.u_full[k], 2.0 * once.u_full[k]);
}

}  // namespace
