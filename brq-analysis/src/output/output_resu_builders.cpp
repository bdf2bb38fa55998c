// RESU tables and LISTER listings built from static results.
#include "brq_analysis/output/output_error.hpp"
#include "brq_analysis/output/resu_table.hpp"
#include "brq_analysis/output/contrg.hpp"

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace brq_analysis::output {

using brq_model::fmt;

namespace {

// Rows built below always carry six values, and these headers label them.
const std::vector<std::string> kDofColumns(brq_model::kDofWords.begin(), brq_model::kDofWords.end());
const std::vector<std::string> kForceColumns(brq_model::kComponentLabels.begin(), brq_model::kComponentLabels.end());

// Every public builder here validates the case through this function before reading results. The
// index is zero-based against results.cases.
const CaseResult& checked_case(const StaticResults& results, std::size_t case_index) {
  if (case_index >= results.cases.size())
    throw OutputError::case_out_of_range(case_index, results.cases.size());
  return results.cases[case_index];
}

// The ids are sorted and adjacent duplicates dropped, so {7, 3, 7} becomes {3, 7}. A listing
// therefore names each entity once, in ascending order.
std::vector<std::int64_t> sorted_unique(std::vector<std::int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<double> end_forces(const BarForces& bar, BarEnd end) {
  const std::array<double, 6> values = bar.end_forces(end);
  return {values.begin(), values.end()};
}

// The first record of a bar in the case, as a search from the front would find it.
FoundBar known_bar(const StaticResults& results, std::size_t case_index, std::int64_t id) {
  FoundBar found = results.bar_record(case_index, id);
  if (!found) throw OutputError::unknown_bar(id);
  return found;
}

// Each id must have a record in the case. The first missing id throws unknown_bar, so no partial
// table is ever returned.
ResuTable contr_rows(const StaticResults& results, std::size_t case_index, BarEnd end,
                     const std::vector<std::int64_t>& ascending_ids) {
  ResuTable table{ResuKeyword::Contr, case_index, kForceColumns, {}};
  table.rows.reserve(ascending_ids.size());
  for (std::int64_t id : ascending_ids)
    table.rows.push_back({fmt("bar {}", id), end_forces(*known_bar(results, case_index, id), end)});
  return table;
}

// Six entries of a per-node vector; an entry beyond the vector reads as 0.0.
std::vector<double> node_entries(const std::vector<double>& full, std::size_t position) {
  std::vector<double> values(6, 0.0);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t i = 6 * position + k;
    if (i < full.size()) values[k] = full[i];
  }
  return values;
}

// DEPLA reads the full displacement vector; any other keyword reads the reactions. The rows cover
// every node in node_positions in ascending id order, whether or not the case touched it.
ResuTable node_table(const StaticResults& results, std::size_t case_index, ResuKeyword keyword) {
  const CaseResult& result = checked_case(results, case_index);
  const std::vector<double>& full =
      keyword == ResuKeyword::Depla ? result.u_full : result.reactions;
  ResuTable table{keyword, case_index, kDofColumns, {}};
  const auto ids = ordered_node_ids(results.node_positions);
  table.rows.reserve(ids.size());
  for (std::int64_t id : ids)
    table.rows.push_back({fmt("node {}", id), node_entries(full, results.node_positions.at(id))});
  return table;
}

}  // namespace

// The unordered map yields ids in no fixed order, so sorting them keeps the tables reproducible.
std::vector<std::int64_t> ordered_node_ids(
    const std::unordered_map<std::int64_t, std::size_t>& node_positions) {
  std::vector<std::int64_t> ids;
  ids.reserve(node_positions.size());
  for (const auto& entry : node_positions) ids.push_back(entry.first);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Unlike sorted_unique, this keeps repeats: an id recorded twice in bar_forces appears twice here.
std::vector<std::int64_t> ordered_bar_ids(const CaseResult& result) {
  std::vector<std::int64_t> ids;
  ids.reserve(result.bar_forces.size());
  for (std::size_t i = 0; i < result.bar_forces.size(); ++i) ids.push_back(result.bar_forces.bar_id(i));
  std::sort(ids.begin(), ids.end());
  return ids;
}

ResuTable resu_depla(const StaticResults& results, std::size_t case_index) {
  return node_table(results, case_index, ResuKeyword::Depla);
}

ResuTable resu_press(const StaticResults& results, std::size_t case_index) {
  return node_table(results, case_index, ResuKeyword::Press);
}

ResuTable resu_contr(const StaticResults& results, std::size_t case_index, BarEnd end) {
  const CaseResult& result = checked_case(results, case_index);
  return contr_rows(results, case_index, end, ordered_bar_ids(result));
}

ResuTable lister_nodes(const StaticResults& results, std::size_t case_index, ResuKeyword keyword,
                       const std::vector<std::int64_t>& node_ids) {
  // The result is discarded. The call only enforces the case range, and it does so before the
  // keyword or any id is checked.
  checked_case(results, case_index);
  // CONTR and CONTRG are per-bar families and are refused here. The selector text carries the hint
  // to use lister_bars instead.
  if (keyword == ResuKeyword::Contr || keyword == ResuKeyword::Contrg)
    throw OutputError::unknown_selector(
        fmt("{} is a bar family \u2014 use lister_bars", keyword_name(keyword)));
  // All ids are checked before any row is built, so a single unknown node fails the whole listing.
  for (std::int64_t id : node_ids)
    if (!results.node_positions.contains(id)) throw OutputError::unknown_node(id);

  const bool depla = keyword == ResuKeyword::Depla;
  ResuTable table{keyword, case_index, kDofColumns, {}};
  for (std::int64_t id : sorted_unique(node_ids)) {
    std::vector<double> values(6);
    for (std::size_t k = 0; k < 6; ++k) {
      // A DOF with no value (nullopt) prints as 0.0, as node_entries does for entries past the end
      // of a short vector.
      const std::optional<double> v =
          depla ? results.node_disp(case_index, id, k) : results.reaction(case_index, id, k);
      values[k] = v.value_or(0.0);
    }
    table.rows.push_back({fmt("node {}", id), std::move(values)});
  }
  return table;
}

ResuTable lister_bars(const StaticResults& results, std::size_t case_index, ResuKeyword keyword,
                      BarEnd end, const std::vector<std::int64_t>& bar_ids) {
  checked_case(results, case_index);
  // Only CONTR is accepted here; DEPLA and PRESS belong to lister_nodes and CONTRG to resu_contrg.
  if (keyword != ResuKeyword::Contr)
    throw OutputError::unknown_selector(
        fmt("{} is not a per-bar end-force family \u2014 use lister_nodes / resu_contrg",
            keyword_name(keyword)));
  // The raw list is validated first, duplicates included, and the rows are then built from the
  // deduplicated, sorted list.
  for (std::int64_t id : bar_ids) known_bar(results, case_index, id);
  return contr_rows(results, case_index, end, sorted_unique(bar_ids));
}

// There is one column per fibre, in the order given. Every bar with forces in the case must have
// an entry in sections, or the whole table fails with unknown_bar.
ResuTable resu_contrg(const StaticResults& results, const std::vector<ContrgFibre>& fibres,
                      const std::map<std::int64_t, ContrgSection>& sections, std::size_t case_index,
                      BarEnd end) {
  const CaseResult& result = checked_case(results, case_index);
  ResuTable table{ResuKeyword::Contrg, case_index, {}, {}};
  for (const ContrgFibre& fibre : fibres) table.columns.push_back(fibre.label);
  for (std::int64_t id : ordered_bar_ids(result)) {
    const auto section = sections.find(id);
    if (section == sections.end()) throw OutputError::unknown_bar(id);
    const std::vector<double> forces = end_forces(*known_bar(results, case_index, id), end);
    ResuRow row{fmt("bar {}", id), {}};
    row.values.reserve(fibres.size());
    for (const ContrgFibre& fibre : fibres)
      row.values.push_back(fibre_normal_stress(fibre, section->second, forces[0], forces[4], forces[5]));
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace brq_analysis::output
