// The strain plane of a reinforced-concrete section in equilibrium with an action (N, My, Mz),
// under the section's conventions (section.hpp): eps = eps0 + ky*z - kz*y, rows (eps0, ky, kz).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_rc/section.hpp"

namespace brq_rc::state {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // m[row][column]

// One fibre of the computation: the concrete fibres with the section law, then the rebars with
// Bilinear(steel_e, fyk).
struct Fibre {
  double y = 0.0, z = 0.0, area = 0.0;
  ConcreteLaw law;
};

std::vector<Fibre> fibre_list(const ConcreteSection& section, std::span<const Rebar> rebars);

double fibre_stress(const ConcreteLaw& law, double eps);
double fibre_tangent(const ConcreteLaw& law, double eps);
double sup_tangent(const ConcreteLaw& law);

struct Assembled {
  Vec3 resultants{};  // (N, My, Mz)
  Mat3 k{};           // sum(Et*A*g*g^T), g = (1, z, -y)
};
Assembled assemble(std::span<const Fibre> fibres, const Vec3& plane);

struct Lu3 {
  Mat3 lu{};
  std::array<int, 3> row{};  // factor row i is matrix row row[i]
};
// Partial pivoting (largest magnitude, earliest row on a tie); none only for an exactly zero pivot.
std::optional<Lu3> lu3(const Mat3& k);
Vec3 lu_solve3(const Lu3& f, const Vec3& b);

// Law parameters, each finite and > 0 (LawParameter); eps_cu2 >= eps_c2.
void validate_law(const ConcreteLaw& law);
// Validation shared with the capacity search: action, law, steel_e, concrete fibres, rebars.
void validate(const ConcreteSection& section, std::span<const Rebar> rebars, const SectionAction& action);

// The state solve and the capacity search evaluate the whole fibre list hundreds to tens of
// thousands of times: they look for Ctrl-C once per about this many fibre evaluations (about a
// millisecond), counted a pass over the list at a time.
inline constexpr std::uint32_t kFibresPerLook = std::uint32_t{1} << 16;

// Newton from the zero plane with a best-of line search; RcError on failure (NotConverged(400)
// for a target outside the section's capacity).
SectionState solve_state(const ConcreteSection& section, std::span<const Rebar> rebars, const SectionAction& action);

}  // namespace brq_rc::state
