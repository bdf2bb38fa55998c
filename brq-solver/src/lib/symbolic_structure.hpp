// Layout of a symbolic analysis, read by the numeric factorisations and the solves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brq_solver/symbolic_factor.hpp"

namespace brq_solver::detail {

using Index = std::int64_t;

// The order of the supernodal numeric step: supernode s subtracts the updates
// updates[update_start[s] .. update_start[s+1]) in this order, each made from the rows
// [first, end) of supernode `from`'s pattern; parent is -1 at a root of the supernodal tree.
// children counts each supernode's children.
// Tasks of the step: task t factorises task_members[task_start[t] .. task_start[t+1]) in
// ascending order, a whole subtree whose work is below a threshold (its last member the root), on
// the calling thread, one task after the other. The supernodes above (large_leaves, and the
// ancestors reached as the last of their children to finish) are factorised on the pool. When the
// whole tree is below the threshold, one task holds every supernode.
struct SupernodalPlan {
  struct Update {
    Index from = 0;
    std::int32_t first = 0;
    std::int32_t end = 0;
  };
  std::vector<Index> update_start;
  std::vector<Update> updates;
  std::vector<Index> parent;
  std::vector<Index> children;
  std::vector<Index> task_start;
  std::vector<Index> task_members;
  std::vector<Index> large_leaves;
};

struct SymbolicStructure {
  std::size_t n = 0;
  FactorLayout layout = FactorLayout::Simplicial;
  std::vector<Index> perm;      // elimination position -> equation
  std::vector<Index> inv_perm;  // equation -> elimination position
  std::size_t stored = 0;       // values of a numeric factor

  // Simplicial: column j of L at [col_start[j], col_start[j+1]), diagonal first, rows ascending.
  std::vector<Index> col_start;
  std::vector<Index> row_index;
  std::vector<Index> parent;  // elimination tree, -1 at a root

  // Supernodal: supernode s owns columns [super_first[s], super_first[s+1]); its rows (own
  // columns first, ascending) are rows[row_start[s] .. row_start[s+1]); its values form a
  // column-major block (rows x columns) at value_start[s].
  std::vector<Index> super_first;
  std::vector<Index> row_start;
  std::vector<Index> value_start;
  std::vector<Index> rows;
  std::vector<Index> super_of;  // column -> supernode
  std::size_t max_rows = 0;     // tallest supernode

  SupernodalPlan plan;          // made with the structure (plan_supernodal_updates)

  std::size_t supernode_count() const { return super_first.empty() ? 0 : super_first.size() - 1; }
};

}  // namespace brq_solver::detail
