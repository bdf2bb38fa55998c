// The nodal mass arguments of the modal analyses: lumped masses and full 6×6 blocks per node.
#include <array>
#include <cstddef>

#include "brq_py/convert.hpp"
#include "brq_py/dynamics.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;

dyn::NodalMass nodal_mass(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  return {convert::i64(items[0]), convert::f64_array<6>(items[1])};
}

// Rows of the block read in order, stored row by row.
dyn::NodalMassBlock nodal_block(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  dyn::NodalMassBlock out{.node = convert::i64(items[0])};
  const auto rows = convert::array<6>(items[1], convert::f64_array<6>);
  for (std::size_t r = 0; r < 6; ++r)
    for (std::size_t c = 0; c < 6; ++c) out.block[6 * r + c] = rows[r][c];
  return out;
}

}  // namespace

std::vector<dyn::NodalMass> nodal_mass_list(PyObject* object) { return convert::list(object, nodal_mass); }

std::vector<dyn::NodalMassBlock> nodal_block_list(PyObject* object) { return convert::list(object, nodal_block); }

}  // namespace brasquel
