// Creep phasing of a held load case: one case of the model is applied at the loading age and
// held while the concrete creeps and shrinks over a list of dates; one accumulated state per
// date. The structure does not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_model/concrete.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

struct CreepPhasingResult {
  std::vector<double> dates;       // days, as given or generated
  std::vector<CaseResult> states;  // accumulated state at each date, date order
  CaseResult elastic;              // the held case solved alone
};

// Refusals in order: cable elements, model and pipeline errors, a case position out of range,
// then a non-finite t0 or date and a date earlier than its predecessor (the first against t0).
// Throws AnalysisError.
CreepPhasingResult solve_creep_phasing(const brq_model::Model& model,
                                       const brq_model::creep::TimeDependentConcrete& law,
                                       const std::vector<double>& dates, std::size_t case_position, double t0);

enum class DateScheme : std::uint8_t { Construction = 0, Aging = 1 };

// solve_creep_phasing on the dates of the scheme between t0 and t_end (the aging grid starts
// with the step d0). A backward span is the backward-date error; any other generator failure
// reads "auto date-refinement: {}".
CreepPhasingResult solve_creep_phasing_auto(const brq_model::Model& model,
                                            const brq_model::creep::TimeDependentConcrete& law,
                                            DateScheme scheme, std::size_t case_position, double t0,
                                            double t_end, double d0);

}  // namespace brq_analysis::phasing
