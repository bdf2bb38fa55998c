// The section of a bar whose section varies along it, as the displacement between its ends reads it.
#pragma once

#include "brq_analysis/results/bar_forces.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis {

struct BarVariation {
  brq_model::SectionKind section;  // read through brq_model::props_at
  double e = 0.0;                  // Young's modulus
  double g = 0.0;                  // shear modulus
  friend bool operator==(const BarVariation&, const BarVariation&) = default;
};

// The variation of a bar of this section, none for a constant section.
VaryingSection varying_section(const brq_model::SectionKind& section, double e, double g);

}  // namespace brq_analysis
