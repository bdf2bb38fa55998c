// Module functions that prepare mass and damping inputs without a model: line masses lumped or as
// a consistent element block, nodal mass blocks, Rayleigh damping and composite modal damping.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/mass_damping/damping.hpp"
#include "brq_analysis/mass_damping/mass_blocks.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace md = brq_analysis::mass_damping;
using List = std::vector<double>;
using Law = md::LineMassLaw;

// --- line-mass laws -------------------------------------------------------------------------------

// The law of a keyword ("uni", "lin", "parabol", any letter case) and its 1, 2 or 3 values.
Law line_mass_law(const std::string& kind, const List& params) {
  const std::string word = brq_model::ascii_lower(kind);
  std::size_t needed = 0;
  if (word == "uni") needed = 1;
  else if (word == "lin") needed = 2;
  else if (word == "parabol") needed = 3;
  else throw TextError(brq_model::fmt("unknown line-mass law '{}' (expected uni/lin/parabol)", word));
  if (params.size() != needed)
    throw TextError(brq_model::fmt("line mass '{}' needs {} parameter(s), got {}", kind, needed, params.size()));
  if (needed == 1) return Law{Law::Uniform{params[0]}};
  if (needed == 2) return Law{Law::Linear{params[0], params[1]}};
  return Law{Law::Parabolic{params[0], params[1], params[2]}};
}

// The parameters of an omitted law: a uniform zero.
struct ZeroLaw {
  operator List() const { return {0.0}; }
};
std::string default_text(ZeroLaw) { return "..."; }
constexpr Defaulted<List, ZeroLaw> zero_law_params(const char* name) { return {name, convert::f64_list, ZeroLaw{}}; }
constexpr Defaulted<std::string, const char*> uniform_kind(const char* name) {
  return {name, convert::str, "uni", "..."};
}

// A square block, row by row, as a list of row lists.
template <std::size_t N>
Ref rows_of(const std::array<double, N * N>& block) {
  Ref rows = checked(PyList_New(0));
  for (std::size_t r = 0; r < N; ++r) {
    Ref row = values::f64_list(std::span<const double>(block.data() + r * N, N));
    if (PyList_Append(rows.get(), row.get()) < 0) rethrow_python_error();
  }
  return rows;
}

Ref line_mass_lumped(const std::string& kind, const List& params, double l) {
  const md::LumpedMasses m = md::line_mass_lumped(line_mass_law(kind, params), l);
  return values::tuple(values::f64(m.origin), values::f64(m.extremity));
}
constexpr Method kLineMassLumped{
    Sig{"line_mass_lumped", str("kind"), arg("params", convert::f64_list), f64("l")}, &line_mass_lumped,
    "Two end masses `(m_origin, m_extremity)` of a line mass along a bar of length `l` that keep\n"
    "its total and its centroid. `kind` \"uni\" (a), \"lin\" (origin, extremity) or \"parabol\"\n"
    "(origin, mid-span, extremity)."};

Ref consistent_line_mass_block(const std::string& mu_kind, const List& mu_params, double l,
                               const std::string& iota_kind, const List& iota_params, const std::string& riy_kind,
                               const List& riy_params, const std::string& riz_kind, const List& riz_params) {
  const Law mu = line_mass_law(mu_kind, mu_params);
  const Law iota = line_mass_law(iota_kind, iota_params);
  const Law riy = line_mass_law(riy_kind, riy_params);
  const Law riz = line_mass_law(riz_kind, riz_params);
  return rows_of<12>(md::consistent_line_mass_block(mu, iota, riy, riz, l));
}
constexpr Method kConsistentLineMassBlock{
    Sig{"consistent_line_mass_block", str("mu_kind"), arg("mu_params", convert::f64_list), f64("l"),
        uniform_kind("iota_kind"), zero_law_params("iota_params"), uniform_kind("riy_kind"),
        zero_law_params("riy_params"), uniform_kind("riz_kind"), zero_law_params("riz_params")},
    &consistent_line_mass_block,
    "12x12 local consistent mass of a bar of length `l` (u, v, w, rx, ry, rz at the origin, then at\n"
    "the extremity) from laws of the mass per length `mu`, the polar inertia `iota` and the rotary\n"
    "inertias `riy`, `riz` (each omitted law is a uniform zero)."};

Ref eccentric_point_mass(double m, const std::array<double, 3>& d, const std::array<double, 3>& j) {
  return rows_of<6>(md::eccentric_point_mass(m, d, j));
}
constexpr Method kEccentricPointMass{
    Sig{"eccentric_point_mass", f64("m"), f64_array<3>("d"),
        Defaulted<std::array<double, 3>, NoItems>{"j", convert::f64_array<3>, NoItems{}}},
    &eccentric_point_mass,
    "6x6 nodal block (global dx..rz) of a point mass `m` rigidly offset by `d` = (dx, dy, dz) from\n"
    "the node, with own rotary inertias `j` = (Jxx, Jyy, Jzz) (default zeros)."};

Ref nodal_mass_from_lower(const List& terms) {
  try {
    return rows_of<6>(md::nodal_mass_from_lower(terms));
  } catch (const md::MassBlockError& error) {
    throw verr(error);
  }
}
constexpr Method kNodalMassFromLower{
    Sig{"nodal_mass_from_lower", arg("terms", convert::f64_list)}, &nodal_mass_from_lower,
    "Symmetric 6x6 nodal block from its lower triangle read row by row: 6 terms (translations\n"
    "only) or 21 terms (the whole block)."};

// --- damping ------------------------------------------------------------------------------------

Ref rayleigh_from_damping(double z1, double w1, double z2, double w2) {
  try {
    const md::RayleighCoefficients c = md::rayleigh_from_damping(z1, w1, z2, w2);
    return values::tuple(values::f64(c.alpha), values::f64(c.beta));
  } catch (const md::DampingError& error) {
    throw verr(error);
  }
}
constexpr Method kRayleighFromDamping{
    Sig{"rayleigh_from_damping", f64("z1"), f64("w1"), f64("z2"), f64("w2")}, &rayleigh_from_damping,
    "Rayleigh coefficients `(alpha, beta)` of C = alpha*M + beta*K giving damping ratio `z1` at\n"
    "circular frequency `w1` and `z2` at `w2`."};

Ref rayleigh_modal_ratio(double alpha, double beta, double omega, double pond) {
  return values::f64(md::rayleigh_modal_ratio(alpha, beta, omega, pond));
}
constexpr Method kRayleighModalRatio{
    Sig{"rayleigh_modal_ratio", f64("alpha"), f64("beta"), f64("omega"), f64("pond", 1.0)}, &rayleigh_modal_ratio,
    "Damping ratio of Rayleigh damping at circular frequency `omega`, times `pond`; 0.0 for\n"
    "`omega` <= 0."};

Ref strain_energy_damping(const std::vector<std::pair<double, double>>& contributions) {
  return values::f64(md::strain_energy_damping(contributions));
}
constexpr Method kStrainEnergyDamping{
    Sig{"strain_energy_damping", arg("contributions", convert::f64_pair_list)}, &strain_energy_damping,
    "Composite damping ratio (EN 1998-2 4.1.3) of `(ratio, strain energy)` pairs: the energy-weighted\n"
    "mean ratio, 0.0 when the energies sum to zero."};

std::vector<List> row_list(PyObject* object) { return convert::list(object, convert::f64_list); }

Ref modal_strain_energy(const List& phi, const std::vector<List>& k_sub) {
  try {
    return values::f64(md::modal_strain_energy(phi, k_sub));
  } catch (const md::DampingError& error) {
    throw verr(error);
  }
}
constexpr Method kModalStrainEnergy{
    Sig{"modal_strain_energy", arg("phi", convert::f64_list), arg("k_sub", row_list)}, &modal_strain_energy,
    "Strain energy 0.5 * phi' K phi of a mode shape `phi` in the stiffness `k_sub` of one component\n"
    "(one row of len(phi) values per entry of `phi`)."};

}  // namespace

PyMethodDef* line_mass_lumped_function() { return function_def<kLineMassLumped>(); }
PyMethodDef* consistent_line_mass_block_function() { return function_def<kConsistentLineMassBlock>(); }
PyMethodDef* eccentric_point_mass_function() { return function_def<kEccentricPointMass>(); }
PyMethodDef* nodal_mass_from_lower_function() { return function_def<kNodalMassFromLower>(); }
PyMethodDef* rayleigh_from_damping_function() { return function_def<kRayleighFromDamping>(); }
PyMethodDef* rayleigh_modal_ratio_function() { return function_def<kRayleighModalRatio>(); }
PyMethodDef* strain_energy_damping_function() { return function_def<kStrainEnergyDamping>(); }
PyMethodDef* modal_strain_energy_function() { return function_def<kModalStrainEnergy>(); }

}  // namespace brasquel
