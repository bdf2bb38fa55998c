// Study sections and generalized stresses (CONTRG): abscissa definitions, study-section
// declarations and results, coefficient variations along a bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "brq_analysis/results/study_sections.hpp"
#include "brq_model/section_variation.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyGeneralizedStress {
  std::int64_t id = 0;
  std::int64_t bar = 0;  // not looked up
  brq_model::ContrgVariation variation{brq_model::ContrgVariation::Cte{}};
  std::optional<std::string> name;
};

ClassDef& section_abscissa_class();
ClassDef& study_spec_class();
ClassDef& study_section_class();
ClassDef& contrg_variation_class();
ClassDef& generalized_stress_class();
PyMethodDef* contrg_coeffs_function();

// New objects holding a copy of the value (the classes' getters and other modules use them).
Ref make_section_abscissa(brq_model::SectionAbscissa value);
Ref make_contrg_variation(brq_model::ContrgVariation value);
// "SectionAbscissa.rel([0.5, 1.0])", "SectionAbscissa.divisions(4)".
std::string section_abscissa_repr(const brq_model::SectionAbscissa& value);
// A `StudySection` (immutable) from one evaluated section.
Ref make_study_section(brq_analysis::StudySectionForces value);

}  // namespace brasquel
