// Accessors of the shared symbolic analysis.
#include "brq_solver/symbolic_factor.hpp"

#include "symbolic_structure.hpp"

namespace brq_solver {

// Owns an immutable symbolic analysis and answers read-only queries about it by dereferencing
// structure_ without a check, so the pointer passed in must not be null.
SymbolicFactor::SymbolicFactor(std::unique_ptr<const detail::SymbolicStructure> structure)
    : structure_(std::move(structure)) {}

SymbolicFactor::~SymbolicFactor() = default;

std::size_t SymbolicFactor::order() const noexcept { return structure_->n; }
FactorLayout SymbolicFactor::layout() const noexcept { return structure_->layout; }
std::size_t SymbolicFactor::stored_value_count() const noexcept { return structure_->stored; }
// Entry k is the equation eliminated k-th; the span stays valid only while this object lives.
std::span<const std::int64_t> SymbolicFactor::permutation() const noexcept {
  return structure_->perm;
}

}  // namespace brq_solver
