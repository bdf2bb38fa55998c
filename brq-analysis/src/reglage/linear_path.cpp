#include <stdexcept>

#include "brq_analysis/static/static_pipeline.hpp"
#include "reglage/outer_pass.hpp"

namespace brq_analysis::reglage {
namespace {

double read_observable(const CaseResult& c, const ResolvedTarget& t) {
  switch (t.observable) {
    case ResolvedTarget::Observable::Displacement: return c.u_full[t.position];
    case ResolvedTarget::Observable::Reaction: return c.reactions[t.position];
    case ResolvedTarget::Observable::BarForce: return c.bar_forces.f_local(t.position)[t.sub_index];
    case ResolvedTarget::Observable::CableTension: break;
  }
  throw std::logic_error("cable tension target on the linear tuning path");
}

}  // namespace

ReglageResult solve_linear_path(const brq_model::Model& model, std::span<const UnknownEntry> unknowns,
                                std::span<const TargetEntry> targets, RegNorm norm, const ReglageOptions& options,
                                const ResolvedRequest& resolved) {
  StaticResults results;
  try {
    results = solve_static(model);
  } catch (const AnalysisError& e) {
    throw ReglageError(ReglageError::Linear{e});
  }
  const std::size_t n = resolved.unknowns.size();
  const std::size_t m = resolved.targets.size();
  std::vector<bool> template_case(results.cases.size(), false);
  for (const ResolvedUnknown& u : resolved.unknowns) {
    if (u.kind != ResolvedUnknown::Kind::LoadCase) throw std::logic_error("cable unknown on the linear tuning path");
    template_case[u.position] = true;
  }
  std::vector<double> base(m, 0.0);
  std::vector<std::vector<double>> rows(m, std::vector<double>(n, 0.0));
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t c = 0; c < results.cases.size(); ++c) {
      if (!template_case[c]) base[j] += read_observable(results.cases[c], resolved.targets[j]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      rows[j][i] = read_observable(results.cases[resolved.unknowns[i].position], resolved.targets[j]);
    }
  }

  const PassContext ctx{unknowns, targets, norm, options, resolved};
  PassLoop loop(ctx);
  std::vector<double> x(n, 0.0);
  std::vector<double> y = base;
  for (;;) {
    const PassStep step = optimise_pass(ctx, rows, y, x);
    x = step.solution.x;
    for (std::size_t j = 0; j < m; ++j) {
      y[j] = base[j];
      for (std::size_t i = 0; i < n; ++i) y[j] += rows[j][i] * x[i];
    }
    if (auto done = loop.close_pass(step, x, y)) return std::move(*done);
  }
}

}  // namespace brq_analysis::reglage
