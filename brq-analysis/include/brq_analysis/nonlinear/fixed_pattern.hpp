// A fixed-pattern list compressed once and rewritten in place, and the geometric stiffness summed
// straight onto its template: the per-iteration work of a tangent on one fixed structure.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::nonlinear {

// The terms of every sum of a fixed structure, in the order they are added, grouped by sum.
struct EntrySources {
  std::vector<std::size_t> start;    // sums + 1
  std::vector<std::uint64_t> items;  // what the caller's term function reads
};

// Groups items by sum, keeping their order: positions[i] is the sum that item i adds to.
EntrySources group_by_entry(std::size_t sums, std::span<const std::size_t> positions,
                            std::span<const std::uint64_t> items);

// values[p] = seed + term(first item) + term(second item) … for every stored entry p of m, in
// blocks of columns on the worker pool: the same bits on any number of threads.
template <typename Term>
void sum_entries(const brq_solver::CscMatrix& m, const EntrySources& sources, double seed, Term&& term,
                 std::span<double> values) {
  constexpr std::size_t kColumnsPerTask = 128;
  const std::size_t tasks = (m.n + kColumnsPerTask - 1) / kColumnsPerTask;
  brq_model::parallel_for_ordered(tasks, 1, [&](std::size_t t) {
    const std::size_t c1 = std::min(m.n, (t + 1) * kColumnsPerTask);
    for (std::size_t p = m.colptr[t * kColumnsPerTask]; p < m.colptr[c1]; ++p) {
      double v = seed;
      for (std::size_t k = sources.start[p]; k < sources.start[p + 1]; ++k) v += term(sources.items[k]);
      values[p] = v;
    }
  });
}

// The matrix brq_assembly::csc_from_triplets builds from a list, kept across rewrites of the
// list's values: refill() gives the values of a fresh build of the list, bit for bit, without
// sorting again. The list's positions must not change after construction.
class FixedPatternMatrix {
 public:
  // Throws AssemblyError SparseBuild like csc_from_triplets.
  FixedPatternMatrix(std::size_t n, std::span<const brq_assembly::Triplet> list);

  const brq_solver::CscMatrix& refill(std::span<const brq_assembly::Triplet> list);
  const brq_solver::CscMatrix& matrix() const { return matrix_; }

 private:
  brq_solver::CscMatrix matrix_;
  EntrySources sources_;
};

// The geometric stiffness of a set of bars on the structure of its template
// (geometric_template): template entries that no bar reaches hold +0.0. Its values are those of
// brq_assembly::assemble_geometric at the entries that build stores, so write_kg_slots writes
// the same slots from either.
class GeometricOnTemplate {
 public:
  GeometricOnTemplate(std::span<const brq_assembly::BarKinematics> bars, const brq_assembly::DofMap& dofs,
                      const brq_solver::CscMatrix& templ);

  // Rewrites kg (template structure) for the axial forces `axial` (tension positive, by bar
  // position). Throws what assemble_geometric throws. One call at a time per object: the bars'
  // blocks are kept in it from one call to the next, so that repeated calls allocate nothing.
  void assemble(std::span<const brq_assembly::BarKinematics> bars, std::span<const double> axial,
                const brq_assembly::NodeRotations& rotations, brq_solver::CscMatrix& kg) const;

 private:
  EntrySources sources_;  // items: 144·bar + 12·row + column of the bar's block
  mutable std::vector<brq_elements::Mat12> blocks_;  // work space of assemble()
};

}  // namespace brq_analysis::nonlinear
