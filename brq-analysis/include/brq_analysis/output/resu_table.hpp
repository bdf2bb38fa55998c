// RESU tables (one family of values for every node or bar of a case) and LISTER listings (the
// same for chosen ids), with their byte-stable fixed-width render. Rows follow ascending ids.
// Bar forces are the tension-positive internal forces of the engine; N is not flipped.
#pragma once

#include "brq_analysis/results/static_results.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brq_analysis::output {

enum class ResuKeyword : std::uint8_t { Depla = 0, Contr = 1, Contrg = 2, Press = 3 };

// "DEPLA", "CONTR", "CONTRG" or "PRESS".
std::string_view keyword_name(ResuKeyword keyword);

using brq_analysis::BarEnd;

struct ResuRow {
  std::string label;
  std::vector<double> values;  // one per column
  friend bool operator==(const ResuRow&, const ResuRow&) = default;
};

struct ResuTable {
  ResuKeyword keyword = ResuKeyword::Depla;
  std::size_t case_index = 0;  // 0-based case position in the static results
  std::vector<std::string> columns;
  std::vector<ResuRow> rows;

  // Title line, header, one line per row; ends with the last line feed.
  std::string render() const;

  friend bool operator==(const ResuTable&, const ResuTable&) = default;
};

// Every builder throws OutputError: case out of range first, then a wrong family, then the first
// unknown id in the order given.
ResuTable resu_depla(const StaticResults& results, std::size_t case_index);
ResuTable resu_press(const StaticResults& results, std::size_t case_index);
ResuTable resu_contr(const StaticResults& results, std::size_t case_index, BarEnd end);
// Keyword DEPLA or PRESS; ids are sorted and deduplicated after they are checked.
ResuTable lister_nodes(const StaticResults& results, std::size_t case_index, ResuKeyword keyword,
                       const std::vector<std::int64_t>& node_ids);
// Keyword CONTR.
ResuTable lister_bars(const StaticResults& results, std::size_t case_index, ResuKeyword keyword,
                      BarEnd end, const std::vector<std::int64_t>& bar_ids);

std::vector<std::int64_t> ordered_node_ids(
    const std::unordered_map<std::int64_t, std::size_t>& node_positions);
// One id per bar record, ascending (a repeated id appears as often as its records).
std::vector<std::int64_t> ordered_bar_ids(const CaseResult& result);

}  // namespace brq_analysis::output
