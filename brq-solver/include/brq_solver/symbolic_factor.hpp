// Symbolic analysis of one sparsity pattern: AMD permutation, elimination structure, layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace brq_solver {

enum class FactorLayout {
  Simplicial,  // one column of L at a time
  Supernodal,  // dense column blocks
};

namespace detail {
struct SymbolicStructure;
}

// Immutable once built; shared by reference count between the caller and every factor on it.
class SymbolicFactor {
 public:
  explicit SymbolicFactor(std::unique_ptr<const detail::SymbolicStructure> structure);
  ~SymbolicFactor();
  SymbolicFactor(const SymbolicFactor&) = delete;
  SymbolicFactor& operator=(const SymbolicFactor&) = delete;

  std::size_t order() const noexcept;
  FactorLayout layout() const noexcept;
  // Number of values a numeric factor on this analysis stores.
  std::size_t stored_value_count() const noexcept;
  // permutation()[k] is the equation eliminated at position k.
  std::span<const std::int64_t> permutation() const noexcept;

  const detail::SymbolicStructure& structure() const noexcept { return *structure_; }

 private:
  std::unique_ptr<const detail::SymbolicStructure> structure_;
};

using SharedSymbolic = std::shared_ptr<const SymbolicFactor>;

}  // namespace brq_solver
