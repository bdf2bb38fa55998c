// Held-load creep: the elastic solve of one case, then per date the creep and shrinkage since
// the previous date as imposed strains, solved on the whole model and accumulated.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_analysis/phasing/creep_phasing.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/hereditary/date_grids.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::phasing {

namespace {

constexpr const char* kCableSubject = "creep phasing (phasing v1)";
constexpr const char* kCableRemedy =
    "the cable-creep coupling item (docs/21 s.5.4 rule 4: even the E6 cable-aware timeline driver "
    "rejects a Date advance while cables are active)";

AnalysisError unsupported(std::string text) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(std::move(text))));
}

// Every date finite and none earlier than the one before it (the first against t0).
void check_dates(const std::vector<double>& dates, double t0) {
  refuse_non_finite_date(t0);
  double previous = t0;
  for (const double date : dates) {
    refuse_non_finite_date(date);
    if (date < previous) throw AnalysisError(AnalysisError::PhasageDateBackward{previous, date});
    previous = date;
  }
}

}  // namespace

CreepPhasingResult solve_creep_phasing(const brq_model::Model& model,
                                       const brq_model::creep::TimeDependentConcrete& law,
                                       const std::vector<double>& dates, std::size_t case_position, double t0) {
  refuse_cable_elements(model, kCableSubject, kCableRemedy);
  const StaticPipeline pipeline = StaticPipeline::build_prevalidated(model, validate_for_analysis(model));
  const StaticResults elastic = pipeline.solve_cases(model, model.load_cases);
  if (case_position >= model.load_cases.size()) {
    throw unsupported("phasing: load case " + std::to_string(case_position) + " out of range");
  }
  check_dates(dates, t0);

  CreepPhasingResult out;
  out.elastic = elastic.cases[case_position];
  const std::vector<Rigidity> rig = bar_rigidities(model, pipeline.index);
  CaseResult acc = out.elastic;
  acc.non_superposable = true;
  double phi_prev = law.creep_coefficient(t0, t0);
  double eps_prev = law.shrinkage(t0);
  const double r = law.creep_strain_ratio();
  double t_prev = t0;
  for (const double t : dates) {
    brq_model::check_interrupt();
    const double phi = law.creep_coefficient(t, t0);
    const double eps = law.shrinkage(t);
    std::vector<brq_model::Load> loads = legacy_creep_loads(model, law, acc, rig, r, phi - phi_prev, eps - eps_prev);
    refuse_non_finite_creep(loads, t_prev, t);
    if (!loads.empty()) {
      const brq_model::LoadCase creep_case{-1, "creep+shrinkage increment", std::move(loads)};
      try {
        brq_model::validate_load_case(model, pipeline.index, creep_case);
      } catch (const brq_model::ModelError& e) {
        throw AnalysisError(AnalysisError::Model(e));
      }
      const auto solved = pipeline.solve_cases_prepared(model, std::span(&creep_case, 1));
      accumulate_finite(acc, solved.front(), model, brq_model::fmt("phasing creep from day {} to day {}", t_prev, t),
                        "the accumulated state");
    }
    out.states.push_back(acc);
    phi_prev = phi;
    eps_prev = eps;
    t_prev = t;
  }
  out.dates = dates;
  return out;
}

CreepPhasingResult solve_creep_phasing_auto(const brq_model::Model& model,
                                            const brq_model::creep::TimeDependentConcrete& law,
                                            DateScheme scheme, std::size_t case_position, double t0,
                                            double t_end, double d0) {
  if (t_end < t0) throw AnalysisError(AnalysisError::PhasageDateBackward{t0, t_end});
  std::vector<double> dates;
  try {
    dates = scheme == DateScheme::Aging ? brq_model::hereditary::aging_dates(t0, t_end, d0)
                                        : brq_model::hereditary::construction_dates(t0, t_end);
  } catch (const brq_model::hereditary::HereditaryError& e) {
    throw unsupported(std::string("auto date-refinement: ") + e.what());
  }
  return solve_creep_phasing(model, law, dates, case_position, t0);
}

}  // namespace brq_analysis::phasing
