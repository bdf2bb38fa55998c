// MODE, SPECTRE and FLAMBEMENT tables.
#include "brq_output/dynamic.hpp"

#include <numeric>

#include "columns.hpp"

namespace brq_output::dynamic {

using render::Cell;
using render::Table;

namespace {

// Mode numbers 1..n.
std::vector<std::int64_t> mode_numbers(std::size_t n) {
  std::vector<std::int64_t> out(n);
  std::iota(out.begin(), out.end(), std::int64_t{1});
  return out;
}

Table mode_table(const ir::ResuItem& item, const brq_analysis::dynamics::ModalResult& modal) {
  Table table{"MODE",
              {detail::id_column("MODE"), detail::value_column("FREQ"), detail::value_column("PERIOD"),
               detail::value_column("MRAT_X"), detail::value_column("MRAT_Y"), detail::value_column("MRAT_Z")},
              {}};
  for (const auto k : item.selector.resolve(mode_numbers(modal.modes.size()))) {
    const auto& mode = modal.modes[static_cast<std::size_t>(k - 1)];
    table.rows.push_back({Cell::num(static_cast<double>(k)), Cell::num(mode.frequency), Cell::num(mode.period),
                          Cell::num(mode.mass_ratio[0]), Cell::num(mode.mass_ratio[1]), Cell::num(mode.mass_ratio[2])});
  }
  return table;
}

Table spectre_table(const ir::ResuItem& item, const brq_analysis::dynamics::SpectralResponse& response) {
  Table table{"SPECTRE", {detail::id_column("MODE"), detail::value_column("VBASE")}, {}};
  for (const auto k : item.selector.resolve(mode_numbers(response.modal_base_shears.size())))
    table.rows.push_back(
        {Cell::num(static_cast<double>(k)), Cell::num(response.modal_base_shears[static_cast<std::size_t>(k - 1)])});
  table.rows.push_back({Cell::text("ALL"), Cell::num(response.base_shear)});
  return table;
}

Table buckling_table(const ir::ResuItem& item, const std::vector<double>& factors) {
  Table table{"FLAMBEMENT", {detail::id_column("MODE"), detail::value_column("LAMBDA")}, {}};
  for (const auto k : item.selector.resolve(mode_numbers(factors.size())))
    table.rows.push_back({Cell::num(static_cast<double>(k)), Cell::num(factors[static_cast<std::size_t>(k - 1)])});
  return table;
}

}  // namespace

std::vector<Table> eval_resu_dynamic(const ir::ResuBlock& block, const brq_analysis::dynamics::ModalResult* modal,
                                     const brq_analysis::dynamics::SpectralResponse* spectral,
                                     const std::vector<double>* buckling) {
  std::vector<Table> out;
  for (const auto& item : block.items) {
    if (item.kind == ir::ItemKind::Mode && modal) out.push_back(mode_table(item, *modal));
    else if (item.kind == ir::ItemKind::Spectre && spectral) out.push_back(spectre_table(item, *spectral));
    else if (item.kind == ir::ItemKind::Flambement && buckling) out.push_back(buckling_table(item, *buckling));
  }
  return out;
}

}  // namespace brq_output::dynamic
