// Generalized stresses (CONTRG): a weighted sum of the internal forces at a section, and the
// normal stress at fibre points of every bar end as a RESU table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "brq_analysis/output/resu_table.hpp"

namespace brq_analysis::output {

// constant + Σ coeffs[k]·forces[k]: left to right, each product rounded before it is added, the
// constant last.
double generalized_stress(const std::array<double, 6>& coeffs, double constant,
                          const std::array<double, 6>& forces);

struct ContrgFibre {
  std::string label;  // the column heading
  double y = 0.0;     // local section axes
  double z = 0.0;
};

struct ContrgSection {
  double sx = 0.0;
  double iy = 0.0;
  double iz = 0.0;
};

// σ = N/Sx + My·z/Iy − Mz·y/Iz; a zero property drops its term.
double fibre_normal_stress(const ContrgFibre& fibre, const ContrgSection& section, double n, double my,
                           double mz);

// One column per fibre, one row "bar {id}" per bar record in ascending id order, from the internal
// forces at `end` (N tension-positive). Throws OutputError: case out of range first, then the
// first bar (ascending) without section properties.
ResuTable resu_contrg(const StaticResults& results, const std::vector<ContrgFibre>& fibres,
                      const std::map<std::int64_t, ContrgSection>& sections, std::size_t case_index,
                      BarEnd end);

}  // namespace brq_analysis::output
