// Whether anything holds the structure against a rigid-body translation.
#include <variant>

#include "brq_model/validate.hpp"

namespace brq_model {
namespace {

// Spring stiffnesses are compared with 0 only: a NaN counts as restraining.
bool restrains_translation(const Support& s) {
  if (std::holds_alternative<SupportRigid>(s.kind) || std::holds_alternative<SupportUnilateral>(s.kind))
    return s.blocked[0] || s.blocked[1] || s.blocked[2];
  if (const auto* diag = std::get_if<SupportElasticDiag>(&s.kind)) {
    for (std::size_t c = 0; c < 3; ++c)
      if (diag->stiffness[c] && *diag->stiffness[c] != 0.0) return true;
    return false;
  }
  // Packed lower triangle by columns: entries 0, 6 and 11 are the kxx, kyy, kzz diagonal.
  const auto& full = std::get<SupportElasticFull>(s.kind);
  return full.packed[0] != 0.0 || full.packed[6] != 0.0 || full.packed[11] != 0.0;
}

}  // namespace

void check_translational_restraint(const Model& model) {
  if (model.bars.empty()) return;
  for (const Support& s : model.supports)
    if (restrains_translation(s)) return;
  for (const Bar& bar : model.bars)
    if (bar.soil || !bar.soil_zones.empty()) return;
  throw ModelError::no_translational_restraint();
}

}  // namespace brq_model
