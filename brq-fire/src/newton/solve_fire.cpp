// The secant/tangent loop of the fire solve. The answer is the fixed point of the secant
// iteration; tangent iterations only accelerate it. They are linearised at one abscissa per bar,
// so where forces vary along a bar or bowing is restrained they are not Newton steps of the secant
// problem: the solve drops them for good when a tangent step leaves a secant section without
// rigidity, or when a whole cycle fails to halve the worst misfit. A bar whose tangents leave no
// rigidity (every fibre on a plateau or dead) runs that iteration on its last secants instead.
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "brq_model/interrupt.hpp"
#include "newton/bar_recovery.hpp"
#include "newton/bar_setup.hpp"
#include "newton/hot_section.hpp"
#include "newton/working_model.hpp"

namespace brq_fire::newton {

namespace {

using E = FireError;
using brq_fiber::section::CompositeFiber;
using brq_fiber::section::SectionError;

// The bar condensed with `moduli`; none for a dead section, any other failure ends the solve.
std::optional<HotSection> condensed_unless_dead(const BarSetup& setup, const FiberState& fibers,
                                                std::span<const double> moduli, bool tangent,
                                                std::vector<CompositeFiber>& scratch) {
  try {
    return condense(setup, fibers, moduli, tangent, setup.cold.sx, scratch);
  } catch (const SectionError& e) {
    if (!std::holds_alternative<SectionError::DeadSection>(e.detail())) {
      throw E(E::SectionIntegration{setup.bar, e.what()});
    }
    return std::nullopt;
  }
}

// The bar's section for this iteration, from its current moduli; `used` receives the moduli it
// was built from, `on_tangents` whether they were tangents.
HotSection condense_bar(const BarSetup& setup, const FiberState& fibers, std::vector<double>& used,
                        bool& on_tangents, std::vector<CompositeFiber>& scratch) {
  on_tangents = false;
  if (fibers.tangent) {
    const std::optional<HotSection> hot = condensed_unless_dead(setup, fibers, fibers.modulus, true, scratch);
    if (hot && hot->rigid()) {
      used = fibers.modulus;
      on_tangents = true;
      return *hot;
    }
  }
  const std::vector<double>& secant = fibers.tangent ? fibers.secant : fibers.modulus;
  HotSection hot;
  try {
    hot = condense(setup, fibers, secant, false, setup.cold.sx, scratch);
  } catch (const SectionError& e) {
    throw E(E::SectionIntegration{setup.bar, e.what()});
  }
  if (!hot.rigid()) throw E(E::SingularRigidity{setup.bar});
  used = secant;
  return hot;
}

// Whether the secants of every bar's last state still give a rigid section.
bool secant_sections_rigid(const std::vector<BarSetup>& setups, const std::vector<FiberState>& fibers,
                           std::vector<CompositeFiber>& scratch) {
  for (std::size_t b = 0; b < setups.size(); ++b) {
    const std::optional<HotSection> hot = condensed_unless_dead(setups[b], fibers[b], fibers[b].secant, false, scratch);
    if (!hot || !hot->rigid()) return false;
  }
  return true;
}

struct WorstTest {
  std::size_t bar = 0;
  BarTest test = BarTest::Modulus;
  double misfit = 0.0;
};

// The largest misfit over the bars and their four tests (a NaN misfit is the worst).
WorstTest worst_test(const std::vector<std::array<double, 4>>& misfits) {
  WorstTest worst;
  for (std::size_t b = 0; b < misfits.size(); ++b) {
    for (std::size_t t = 0; t < 4; ++t) {
      if (!(misfits[b][t] <= worst.misfit)) worst = {b, static_cast<BarTest>(t), misfits[b][t]};
      if (std::isnan(worst.misfit)) return worst;
    }
  }
  return worst;
}

brq_analysis::CaseResult static_case(const brq_model::Model& model) {
  try {
    return std::move(brq_analysis::solve_static(model).cases.front());
  } catch (const brq_analysis::AnalysisError& e) {
    throw E(E::Kernel{e.what()});
  }
}

}  // namespace

FireSolution solve_fire(const brq_model::Model& model, std::span<const FireBar> bars, const NewtonOptions& options) {
  const std::vector<BarSetup> setups = validate_fire_input(model, bars, options);
  WorkingModel work(model, setups);
  std::vector<FiberState> fibers;
  fibers.reserve(setups.size());
  for (const BarSetup& s : setups) fibers.emplace_back(s);
  std::vector<HotSection> hot(setups.size());
  std::vector<std::vector<double>> used(setups.size());
  std::vector<CompositeFiber> scratch;
  std::vector<std::vector<double>> secant_anchor(setups.size());  // moduli of the last all-secant iteration
  std::vector<std::array<double, 4>> misfits(setups.size());
  bool secant_only = false;
  std::optional<double> last_cycle_misfit;

  for (std::uint64_t k = 1;; ++k) {
    brq_model::check_interrupt();
    bool ran_tangents = false;
    for (std::size_t b = 0; b < setups.size(); ++b) {
      bool on_tangents = false;
      hot[b] = condense_bar(setups[b], fibers[b], used[b], on_tangents, scratch);
      ran_tangents = ran_tangents || on_tangents;
      work.write(b, setups[b], hot[b]);
    }
    if (!ran_tangents) secant_anchor = used;
    FireSolution out{static_case(work.model), {}, k};
    if (setups.empty()) return out;

    const bool next_secant = secant_only || (k + 1) % options.periode == 0;
    bool converged = true;
    out.bars.reserve(setups.size());
    for (std::size_t b = 0; b < setups.size(); ++b) {
      const BarSetup& s = setups[b];
      const auto& forces = out.case_result.bar_forces;
      if (s.position >= forces.size() || forces[s.position].bar != s.bar) throw E(E::MissingForces{s.bar});
      if (!hot[b].rigid()) throw E(E::SingularRigidity{s.bar});
      BarRecovery r = recover_bar(s, hot[b], used[b], forces[s.position].forces_at(options.recovery_xi), options,
                                  next_secant, fibers[b]);
      converged = converged && r.converged;
      misfits[b] = r.misfit;
      out.bars.push_back(std::move(r.state));
    }
    if (converged) {
      out.case_result.non_superposable = true;
      return out;
    }
    if (k >= options.max_iterations) {
      const WorstTest worst = worst_test(misfits);
      throw E(E::NoConvergence{options.max_iterations, setups[worst.bar].bar, test_name(worst.test), worst.misfit});
    }
    if (secant_only) continue;

    if (ran_tangents && !secant_sections_rigid(setups, fibers, scratch)) {
      // A tangent step that leaves a secant section without rigidity is undone.
      for (std::size_t b = 0; b < setups.size(); ++b) fibers[b].modulus = secant_anchor[b];
      secant_only = true;
    } else if (options.periode > 1 && k % options.periode == 0) {
      // A cycle that does not halve the worst misfit of the previous one is not converging.
      const double misfit = worst_test(misfits).misfit;
      secant_only = last_cycle_misfit && !(misfit < 0.5 * *last_cycle_misfit);
      last_cycle_misfit = misfit;
      if (secant_only) {
        for (FiberState& f : fibers) f.modulus = f.secant;
      }
    }
    if (secant_only) {
      for (FiberState& f : fibers) f.tangent = false;
    }
  }
}

}  // namespace brq_fire::newton
