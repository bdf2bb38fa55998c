// The equivalent-modulus (Ernst) chord stiffness of a sagging cable: axial and sag flexibilities
// in series, with a note when the sag parameter makes the linear surrogate inaccurate.
#pragma once

#include "brq_cable/cable_error.hpp"

#include <optional>
#include <string>

namespace brq_cable::surrogate {

struct KComb {
  std::optional<std::string> note;  // present when chi exceeds the threshold
  double chi = 0.0;                 // sag parameter w*Lc/H
  double threshold = 0.1;
  double error_bound = 0.0;         // chi^2/10, meaningful only with the note
  double k_comb = 0.0;
  double k_axial = 0.0;             // EA/Lc
  double k_sag = 0.0;               // 12 H^3 / (w^2 Lc^3)
};

// Throws CableError.
KComb k_comb(double ea, double lc, double w, double h);

}  // namespace brq_cable::surrogate
