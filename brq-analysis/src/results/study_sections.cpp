// Study-section recovery: each declared abscissa is evaluated on every case's bar record.
#include "brq_analysis/results/study_sections.hpp"

#include "brq_analysis/results/static_results.hpp"

#include <unordered_map>

namespace brq_analysis {

std::vector<std::vector<StudySectionForces>> study(const StaticResults& results,
                                                   const std::vector<brq_model::StudySection>& sections) {
  if (results.cases.empty()) return {};
  // Bar positions come from the first case; every case holds its records in the same order.
  std::unordered_map<std::int64_t, std::size_t> position;
  const BarRecords& layout = results.cases.front().bar_forces;
  for (std::size_t i = 0; i < layout.size(); ++i) position[layout.bar_id(i)] = i;

  std::vector<std::vector<StudySectionForces>> out(results.cases.size());
  for (std::size_t c = 0; c < results.cases.size(); ++c) {
    const CaseResult& case_result = results.cases[c];
    for (const brq_model::StudySection& section : sections) {
      const auto it = position.find(section.bar);
      if (it == position.end()) continue;
      // A derived case may hold fewer records than the first one: nothing to read there.
      if (it->second >= case_result.bar_forces.size()) continue;
      const BarForces& bar = case_result.bar_forces[it->second];
      for (const brq_model::AbscissaPoint& at : section.abscissa.resolve(bar.length)) {
        out[c].push_back({section.bar, section.name, at.xi, at.s_abs, bar.forces_at(at.xi), bar.local_disp_at(at.xi)});
      }
    }
  }
  return out;
}

}  // namespace brq_analysis
