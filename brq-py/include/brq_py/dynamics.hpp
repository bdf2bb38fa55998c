// The dynamics and influence classes, the nodal mass arguments of the modal analyses, the module
// functions of modal combination, mass and damping, and the keyword reader of influence effects
// the influence builders share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_py/classes.hpp"
#include "brq_py/python.hpp"

namespace brasquel {

ClassDef& modal_result_class();    // holds a brq_analysis::dynamics::ModalResult
ClassDef& buckling_mode_class();   // holds a brq_analysis::dynamics::BucklingMode
ClassDef& influence_line_class();  // holds a PyInfluenceLine (brq_py/influence.hpp)
ClassDef& ltb_result_class();      // holds a brq_analysis::dynamics::BucklingMode of the LTB problem

PyMethodDef* ltb_critical_uniform_moment_function();
PyMethodDef* envelope_time_history_function();
// `ModalResult.time_history_modal`, defined beside the direct integration.
PyMethodDef modal_time_history_method();
ClassDef& spectrum_class();        // holds a brq_analysis::dynamics::Spectrum

// Nodal masses of a modal analysis: a list (any sequence but a str) of exact pairs
// (node, [mx, my, mz, Ix, Iy, Iz]).
std::vector<brq_analysis::dynamics::NodalMass> nodal_mass_list(PyObject* object);
// Nodal mass blocks: a list of exact pairs (node, six rows of six floats), global DOF order.
std::vector<brq_analysis::dynamics::NodalMassBlock> nodal_block_list(PyObject* object);

// Modal and directional combinations of peak responses.
PyMethodDef* srss_function();
PyMethodDef* cqc_function();
PyMethodDef* combine_double_sum_function();
PyMethodDef* combine_ten_percent_function();
PyMethodDef* combine_directional_srss_function();
PyMethodDef* combine_directional_30pct_function();

// Mass and damping inputs of a dynamic analysis.
PyMethodDef* line_mass_lumped_function();
PyMethodDef* consistent_line_mass_block_function();
PyMethodDef* eccentric_point_mass_function();
PyMethodDef* nodal_mass_from_lower_function();
PyMethodDef* rayleigh_from_damping_function();
PyMethodDef* rayleigh_modal_ratio_function();
PyMethodDef* strain_energy_damping_function();
PyMethodDef* modal_strain_energy_function();

// The effect named by an influence builder's keywords. `function` names the calling method in
// the messages. Throws TextError (ValueError): "{function}({kind}) needs 'node'" / "... 'bar'",
// "unknown IL kind '{}'" (kind compared exactly), "unknown component '{}'" (force_comp).
brq_analysis::InfluenceEffect effect_from_args(std::string_view function, const std::string& kind,
                                               std::optional<std::int64_t> node, std::uint64_t comp,
                                               std::optional<std::int64_t> bar, double xi,
                                               const std::string& force_comp);

// The Newmark parameters of a scheme word, ASCII-lowercased: "average" or "average_acceleration"
// (γ ½, β ¼), "linear" or "linear_acceleration" (γ ½, β ⅙), both ignoring `alpha`, or "hht"
// (γ (1 − 2α)/2, β (1 − α)²/4, α). TextError (ValueError) "unknown scheme '{}'" quoting the
// lowercased word, and the HHT α check below.
brq_analysis::dynamics::NewmarkParams newmark_scheme(const std::string& scheme, double alpha);

// The Newmark parameters of a temporal-wind integrator word, ASCII-lowercased: "average" or
// "average_acceleration", "linear" or "linear_acceleration", or "hht:" and a number α (one leading
// "+" allowed). TextError "bad hht alpha '{}'" quoting the text after "hht:", the HHT α check
// below, and "unknown integrator '{}' (use 'average', 'linear' or 'hht:<alpha>')".
brq_analysis::dynamics::NewmarkParams integrator_word(const std::string& integrator);

// The Rayleigh pair (a, b) of C = a·M + b·K: a sequence of exactly two floats, (0, 0) when left
// out; None is refused.
inline constexpr Defaulted<std::array<double, 2>, NoItems> kRayleighParam{"rayleigh", convert::f64_array<2>, NoItems{},
                                                                         "..."};

// HHT is unconditionally stable only for α in [-1/3, 0]: TextError "hht alpha {} must lie in
// [-1/3, 0]" for any other α, NaN included.
void require_hht_alpha(double alpha);

}  // namespace brasquel
