// A staging run saved as snapshot text and resumed from it carries on exactly as the run that
// never stopped, also when a point load acts inside a bar.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_io/snapshot.hpp"
#include "brq_model/builder.hpp"

namespace {

namespace ph = brq_analysis::phasing;
namespace ev = brq_analysis::phasing::event;
using namespace brq_model;

// Two 10 m spans on three supports; bar 1 takes a point load at 0.3 of its length and a
// part-length patch, then the second span is loaded.
std::shared_ptr<const Model> two_spans() {
  ModelBuilder b;
  Material concrete;
  concrete.e = 3.0e7;
  b.add_material(concrete);
  b.add_section(SectionConstant{Props{.sx = 0.5, .ix = 0.02, .iy = 0.04, .iz = 0.04}});
  for (double x : {0.0, 10.0, 20.0}) b.add_node(x, 0.0, 0.0);
  for (Id n : {1, 2}) b.add_bar(Bar{.n1 = n, .n2 = n + 1, .section = 1, .material = 1});
  b.add_support(Support{1, {true, true, true, true, false, false}, SupportRigid{}, std::nullopt});
  for (Id n : {2, 3}) b.add_support(Support{n, {false, true, true, false, false, false}, SupportRigid{}, std::nullopt});
  return std::make_shared<const Model>(b.model);
}

std::vector<ph::PhaseEvent> first_half() {
  return {ev::Activate{{1, 2}, {1, 2, 3}},
          ev::Charg{{load::BarConcentrated{1, LoadFrame::Global, 0.3, F3{0.0, 0.0, -50.0}},
                     load::BarLinear{1, LoadFrame::Global, F3{0.0, 0.0, -4.0}, F3{0.0, 0.0, -8.0}, 0.5, 0.9}}},
          ev::Etat{"point"}, ev::Sauver{"s"}};
}

std::vector<ph::PhaseEvent> second_half() {
  return {ev::Charg{{load::BarUniform{2, LoadFrame::Global, F3{0.0, 0.0, -10.0}}}}, ev::Etat{"end"}};
}

TEST(SnapshotResume, APointLoadInsideABarSurvivesTheSnapshotText) {
  const auto model = two_spans();
  const auto law = std::make_shared<const creep::TimeDependentConcrete>();

  auto whole = ph::PhasageRun::new_with_kernel(model, law, ph::OneShotKernel{}, 28.0);
  whole.run(first_half());
  ASSERT_EQ(whole.snapshots().size(), 1u);
  const ph::PhasingSnapshot& saved = whole.snapshots().front().second;
  ASSERT_FALSE(saved.acc.bar_forces[0].local_loads.empty());
  const std::string text = brq_io::snapshot_to_json(saved, {"brq-py 1.2.1", "s"});
  whole.run(second_half());

  auto resumed = ph::PhasageRun::resume(model, law, brq_io::snapshot_from_json(text).snapshot);
  resumed.run(second_half());
  EXPECT_EQ(resumed.state().acc, whole.state().acc);
  // Under the point load the moment has its kink: read along the bar, both runs agree.
  const brq_analysis::BarForces& bar = resumed.state().acc.bar_forces[0];
  for (double xi : {0.1, 0.3, 0.5, 0.7, 0.95}) {
    EXPECT_EQ(bar.force_at(4, xi), whole.state().acc.bar_forces[0].force_at(4, xi)) << xi;
  }
  EXPECT_NE(bar.force_at(2, 0.29), bar.force_at(2, 0.31));  // the shear jumps at the load
}

}  // namespace
