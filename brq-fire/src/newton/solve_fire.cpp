// The secant/tangent loop of the fire solve. A bar whose tangents leave no rigidity (every fibre
// on a plateau or dead) runs that iteration on its last secants instead.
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

// The bar's section for this iteration, from its current moduli; `used` receives the moduli it
// was built from.
HotSection condense_bar(const BarSetup& setup, const FiberState& fibers, std::vector<double>& used,
                        std::vector<CompositeFiber>& scratch) {
  const double area = setup.cold.sx;
  if (fibers.tangent) {
    try {
      HotSection hot = condense(setup, fibers, fibers.modulus, true, area, scratch);
      if (hot.rigid()) {
        used = fibers.modulus;
        return hot;
      }
    } catch (const SectionError& e) {
      if (!std::holds_alternative<SectionError::DeadSection>(e.detail())) throw E(E::SectionIntegration{setup.bar, e.what()});
    }
  }
  const std::vector<double>& secant = fibers.tangent ? fibers.secant : fibers.modulus;
  HotSection hot;
  try {
    hot = condense(setup, fibers, secant, false, area, scratch);
  } catch (const SectionError& e) {
    throw E(E::SectionIntegration{setup.bar, e.what()});
  }
  if (!hot.rigid()) throw E(E::SingularRigidity{setup.bar});
  used = secant;
  return hot;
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

  for (std::uint64_t k = 1;; ++k) {
    brq_model::check_interrupt();
    for (std::size_t b = 0; b < setups.size(); ++b) {
      hot[b] = condense_bar(setups[b], fibers[b], used[b], scratch);
      work.write(b, setups[b], hot[b]);
    }
    FireSolution out{static_case(work.model), {}, k};
    if (setups.empty()) return out;

    const bool next_secant = (k + 1) % options.periode == 0;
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
      out.bars.push_back(std::move(r.state));
    }
    if (converged) {
      out.case_result.non_superposable = true;
      return out;
    }
    if (k >= options.max_iterations) throw E(E::NoConvergence{options.max_iterations});
  }
}

}  // namespace brq_fire::newton
