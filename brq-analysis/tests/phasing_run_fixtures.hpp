// Staging-run fixtures: straight beams along X built from node abscissae, runs over them, and
// the text of the error a call throws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "frame_fixtures.hpp"

namespace phasing_run_fixtures {

using namespace frame_fixtures;
namespace ph = brq_analysis::phasing;
namespace ev = brq_analysis::phasing::event;

using Law = brq_model::creep::TimeDependentConcrete;

// Bars i → i+1 through nodes at the abscissae, material 1 of modulus `e`, section 1 of area
// `area` and inertia `inertia` about both axes.
inline Builder line(const std::vector<double>& xs, double e = kE, double area = kArea, double inertia = kIy) {
  Builder b;
  b.model.materials[0].e = e;
  b.model.sections[0].kind = SectionConstant{Props{.sx = area, .ix = inertia, .iy = inertia, .iz = inertia}};
  std::vector<Id> nodes;
  for (double x : xs) nodes.push_back(b.node(x));
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) b.bar(nodes[i], nodes[i + 1]);
  return b;
}

inline std::shared_ptr<const Law> law_of(Law law = {}) { return std::make_shared<const Law>(law); }

// A creeping concrete: EN 1992-1-1, C40.
inline Law creeping_concrete() {
  Law law;
  law.fck = 40.0;
  return law;
}

inline ph::PhasageRun run_on(const Model& model, Law law = {}, ph::CreepKernel kernel = ph::OneShotKernel{},
                             double t0 = 28.0) {
  return ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(model), law_of(law), std::move(kernel), t0);
}

template <typename F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

inline double rel_diff(double a, double b) {
  const double scale = std::max(std::abs(a), std::abs(b));
  return scale == 0.0 ? 0.0 : std::abs(a - b) / scale;
}

// Bars 1 and 2 of a three-span deck active on supports 1 to 3, span 1 loaded, bar 2 swapped to a
// stiffer section 2, then SAUVER "s".
struct StagedSnapshot {
  Model model;
  ph::PhasingSnapshot snapshot;
};

inline StagedSnapshot staged_snapshot() {
  Builder b = line({0.0, 10.0, 20.0, 30.0});
  b.add_section(SectionConstant{Props{.sx = kArea, .ix = kIy, .iy = 4.0 * kIy, .iz = 4.0 * kIy}});
  b.support(1, kPinned);
  b.support(2, kRoller);
  b.support(3, kRoller);
  b.support(4, kRoller);
  Law law;
  law.material = 99;  // no bar creeps, so the section swap is allowed
  auto run = run_on(b.model, law);
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -10.0)}}, ev::ModifySection{2, 2},
           ev::Sauver{"s"}});
  return {b.model, run.snapshots().front().second};
}

// The working model of staged_snapshot built by hand: the third span, its support and its node
// gone, bar 2 on section 2, no load cases.
inline Model staged_by_hand(Model model) {
  model.load_cases.clear();
  model.bars.pop_back();
  model.supports.pop_back();
  model.nodes.pop_back();
  model.bars[1].section = 2;
  return model;
}

}  // namespace phasing_run_fixtures
